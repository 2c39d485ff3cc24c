// Running a complex plan on a strided batch: vrek() and vrek_one().
#include <cstddef>
#include <cstring>

#include "complex_plan.h"

namespace vrk::cx {

namespace {

using Index = std::ptrdiff_t;

// Per-call scratch of a thread-safe plan: on the stack when small.
constexpr std::size_t kStackScratchBytes = 16384;

// sc is split into n elements for gathered input, n for the result before it is scattered, and the
// engine's own scratch from 2n on. Contiguous data skips both copies; otherwise only the side with
// a stride other than 1 is copied.
void run_single(const Engine& e, const C* in, Index is, C* out, Index os, bool in_place, C* sc) {
    const Index n = static_cast<Index>(e.n);
    C* work = sc + 2 * n;
    if (is == 1 && os == 1) {
        e.execute(in, out, work);
        return;
    }
    C* g = sc;
    C* h = sc + n;
    const C* src = in;
    if (is != 1) {
        for (Index j = 0; j < n; ++j) g[j] = in[j * is];
        src = g;
    }
    if (os == 1 && !in_place) {
        e.execute(src, out, work);
        return;
    }
    e.execute(src, h, work);
    for (Index j = 0; j < n; ++j) out[j * os] = h[j];
}

// L transforms at once: element j of transform l is lane l of block[j].
template <class V>
void run_block(const Engine& e, const C* in, Index is, Index idist, C* out, Index os, Index odist, void* sc) {
    constexpr int L = Lanes<V>::count;
    const Index n = static_cast<Index>(e.n);
    auto* block = static_cast<cplx<V>*>(sc);
    cplx<V>* work = block + n;
    // With is = 1 and idist = 8, lane 2 of block[3] comes from in[19]. Input of all L transforms
    // is read before any output is written, so they may share one array.
    for (Index j = 0; j < n; ++j) {
        cplx<V> v;
        for (int l = 0; l < L; ++l) {
            const C& x = in[l * idist + j * is];
            v.r[l] = x.r;
            v.i[l] = x.i;
        }
        block[j] = v;
    }
    e.execute(block, block, work);
    for (Index j = 0; j < n; ++j) {
        const cplx<V> v = block[j];
        for (int l = 0; l < L; ++l) out[l * odist + j * os] = {v.r[l], v.i[l]};
    }
}

// Takes the widest blocks first and leaves the remainder to narrower ones. With 4 lanes and
// howmany = 7, transforms 0-3 go as one V4 block, 4-5 as one V2 block and 6 alone.
void run(const ComplexPlan& p, int howmany, const C* in, Index is, Index idist, C* out, Index os, Index odist,
         bool in_place, void* sc) {
    const Engine& e = *p.engine;
    Index t = 0;
    if (p.lanes >= 4)
        for (; t + 4 <= howmany; t += 4) run_block<V4>(e, in + t * idist, is, idist, out + t * odist, os, odist, sc);
    if (p.lanes >= 2)
        for (; t + 2 <= howmany; t += 2) run_block<V2>(e, in + t * idist, is, idist, out + t * odist, os, odist, sc);
    for (; t < howmany; ++t)
        run_single(e, in + t * idist, is, out + t * odist, os, in_place, static_cast<C*>(sc));
}

}  // namespace

}  // namespace vrk::cx

using namespace vrk::cx;

extern "C" void vrek(vrek_plan plan, int howmany, vrek_complex* in, int istride, int idist, vrek_complex* out,
                     int ostride, int odist) {
    ComplexPlan* p = complex_plan_of(plan);
    // The plan has been checked by now, but an empty batch returns before in is, so in may be null
    // then.
    if (howmany < 1) return;
    if (!in) vrek_die("vrek: null input array\n");
    // In place, the caller's ostride and odist are dropped in favour of the input's, so results
    // land exactly where the data was read.
    bool in_place = (p->pub.flags & VREK_IN_PLACE) || !out ||
                    (out == in && ostride == istride && odist == idist);
    if (in_place) {
        out = in;
        ostride = istride;
        odist = idist;
    }
    C* cin = reinterpret_cast<C*>(in);
    C* cout = reinterpret_cast<C*>(out);
    const bool batched = howmany > 1 && p->lanes > 1;
    void* sc = p->scratch;
    void* heap = nullptr;
    alignas(64) unsigned char stack[kStackScratchBytes];
    // A plan with its own scratch must not run in two calls at once, as both would write the same
    // buffer. A thread-safe plan gets fresh space per call, from the heap only above
    // kStackScratchBytes.
    if (!sc) {
        std::size_t bytes = call_scratch_bytes(*p->engine, p->lanes, batched);
        sc = bytes <= sizeof stack ? static_cast<void*>(stack) : (heap = vrek_malloc(bytes));
    }
    run(*p, howmany, cin, istride, idist, cout, ostride, odist, in_place, sc);
    vrek_free(heap);
}

// The distances do not move any data for a single transform, but they must match for vrek() to
// recognise out == in as in place.
extern "C" void vrek_one(vrek_plan plan, vrek_complex* in, vrek_complex* out) {
    ComplexPlan* p = complex_plan_of(plan);
    vrek(plan, 1, in, 1, p->pub.n, out, 1, p->pub.n);
}
