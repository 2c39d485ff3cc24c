// Running a complex plan on a strided batch: vrek() and vrek_one().
#include <cstddef>
#include <cstring>

#include "complex_plan.h"
#include "kernel_table.h"
#include "scratch_cache.h"
#include "memory_hints.h"
#include "threads.h"

namespace vrk::cx {

namespace {

using Index = std::ptrdiff_t;

bool batched(const ComplexPlan& p, int howmany, Index is, Index os) {
    return runs_in_blocks(p.lanes, howmany, is, os);
}

// sc: a gather buffer of n elements, then the engine's scratch; unit
// strides need only the latter.
void run_single(const Engine& e, const C* in, Index is, C* out, Index os, bool in_place, C* sc) {
    const Index n = static_cast<Index>(e.n);
    if (is == 1 && os == 1) {
        e.execute(in, out, sc);
        return;
    }
    if (const Step* s = e.strided_step()) {
        s->run_strided(in, is, out, os, sc);
        return;
    }
    C* g = sc;
    C* esc = sc + n;
    const C* res = g;
    if (is != 1) {
        for (Index j = 0; j < n; ++j) g[j] = in[j * is];
        if (os == 1 && !in_place) {
            e.execute(g, out, esc);
            return;
        }
        res = e.execute_between(g, esc);
    } else {
        e.execute(in, g, esc);
    }
    for (Index j = 0; j < n; ++j) out[j * os] = res[j];
}

// L transforms at once: element j of transform l is lane l of block[j].
template <class V>
void run_block(const Engine& e, GatherFn gather, ScatterFn scatter, const C* in, Index is, Index idist, C* out,
               Index os, Index odist, void* sc) {
    const Index n = static_cast<Index>(e.n);
    auto* block = static_cast<cplx<V>*>(sc);
    gather(in, is, idist, block, n);
    scatter(e.execute_between(block, block + n), out, os, odist, n);
}

const LaneMoves& lane_moves() {
    static const LaneMoves moves = kernels_for_cpu(base_lane_moves, avx2_lane_moves, avx512vl_lane_moves);
    return moves;
}

// Transforms computed into a buffer at a time, then streamed out: codelets
// as many as fill a quarter of the first-level cache (at least one), so
// that the buffer is still there when it is copied out; others one each.
constexpr Index kStreamBufferBytes = 8192;

Index streamed_per_buffer(const ComplexPlan& p) {
    if (!p.engine->whole) return 1;
    const Index per = kStreamBufferBytes / (static_cast<Index>(p.engine->n) * Index{sizeof(C)});
    return per > 1 ? per : 1;
}

std::size_t streamed_scratch_bytes(const ComplexPlan& p) {
    const Engine& e = *p.engine;
    return (static_cast<std::size_t>(streamed_per_buffer(p) * e.n) + (e.whole ? 0 : e.scratch_apart)) * sizeof(C);
}

// Lengths whose buffer stays in the inner caches; longer ones write directly.
constexpr long long kMaxStreamedLength = 4096;

// Out-of-place, contiguous, far beyond the cache, and split among threads:
// together they meet the memory's limit, where one thread alone is bound
// by its arithmetic and would only pay for the extra copy.  Codelets need
// four threads for it: on two, 65536 transforms of 64 took about a tenth
// longer streamed, each core still waiting on its own reads.
constexpr int kStreamedCodeletThreads = 4;

bool streams_output(const ComplexPlan& p, int howmany, const C* out, Index is, Index os, Index odist,
                    bool in_place) {
    if (p.threads <= 1 || (p.engine->whole && p.threads < kStreamedCodeletThreads) || howmany < 2 || in_place ||
        is != 1 || os != 1 || p.engine->n > kMaxStreamedLength || !hints::aligned_for_stream(out))
        return false;
    return hints::worth_streaming(static_cast<double>(howmany) * static_cast<double>(odist) * sizeof(C));
}

// Codelet batches run short transforms, several to a page, and the
// processor stops fetching ahead by itself at each page's end: where the
// input lies beyond the cache, the input of the transform this many bytes
// ahead is asked for as each one starts.  Input in the cache gains nothing
// from it and would pay a call per transform.
constexpr Index kAheadBytes = 8192;

Index transforms_ahead(Index howmany, Index idist, Index n) {
    const double bytes = static_cast<double>(howmany) * static_cast<double>(idist) * sizeof(C);
    return hints::worth_streaming(bytes) ? kAheadBytes / (n * Index{sizeof(C)}) : 0;
}

struct InputAhead {
    const C* in;
    Index howmany, idist, n, ahead;
    InputAhead(const C* in_, Index howmany_, Index idist_, Index n_)
        : in(in_), howmany(howmany_), idist(idist_), n(n_), ahead(transforms_ahead(howmany_, idist_, n_)) {}
    void before(Index t) const {
        if (ahead > 0 && t + ahead < howmany) hints::prefetch(in + (t + ahead) * idist, n * sizeof(C));
    }
};

void run_streamed(const ComplexPlan& p, int howmany, const C* in, Index idist, C* out, Index odist, void* sc) {
    const Engine& e = *p.engine;
    const Index n = static_cast<Index>(e.n), per = streamed_per_buffer(p);
    C* buf = static_cast<C*>(sc);
    C* esc = buf + per * n;
    const InputAhead fetch(in, howmany, idist, n);
    for (Index t = 0; t < howmany; t += per) {
        const Index count = howmany - t < per ? howmany - t : per;
        for (Index b = 0; b < count; ++b) {
            if (e.whole) {
                fetch.before(t + b);
                e.whole(in + (t + b) * idist, buf + b * n);
            } else
                e.execute(in + (t + b) * idist, buf + b * n, esc);
        }
        for (Index b = 0; b < count; ++b)
            hints::copy_pairs(&buf[b * n].r, &out[(t + b) * odist].r, n);
    }
    hints::fence();
}

// Contiguous transforms of a codelet engine.
void run_codelets(const Engine& e, Index howmany, const C* in, Index idist, C* out, Index odist) {
    const InputAhead fetch(in, howmany, idist, static_cast<Index>(e.n));
    if (fetch.ahead > 0) {
        for (Index t = 0; t < howmany; ++t) {
            fetch.before(t);
            e.whole(in + t * idist, out + t * odist);
        }
        return;
    }
    // Input in the cache: where the codelet has a form that asks for the
    // next transform's input as it runs, the one for the batch's size.
    const double bytes = 2.0 * static_cast<double>(howmany) * static_cast<double>(e.n) * sizeof(C);
    if (const CodeletAheadFn ahead =
            bytes >= static_cast<double>(e.whole_ahead_from) ? e.whole_ahead : e.whole_ahead_near) {
        for (Index t = 0; t < howmany; ++t)
            ahead(in + t * idist, out + t * odist, in + (t + 1 < howmany ? t + 1 : t) * idist);
        return;
    }
    if (e.whole_batch) {
        e.whole_batch(in, out, howmany, idist, odist);
        return;
    }
    const CodeletFn whole = e.whole;
    for (Index t = 0; t < howmany; ++t) whole(in + t * idist, out + t * odist);
}

void run(const ComplexPlan& p, int howmany, const C* in, Index is, Index idist, C* out, Index os, Index odist,
         bool in_place, void* sc) {
    const Engine& e = *p.engine;
    if (e.whole && is == 1 && os == 1) {
        run_codelets(e, howmany, in, idist, out, odist);
        return;
    }
    const LaneMoves& m = lane_moves();
    Index t = 0;
    if (batched(p, howmany, is, os)) {
        if (p.lanes >= 8)
            for (; t + 8 <= howmany; t += 8)
                run_block<V8>(e, m.gather8, m.scatter8, in + t * idist, is, idist, out + t * odist, os, odist, sc);
        if (p.lanes >= 4)
            for (; t + 4 <= howmany; t += 4)
                run_block<V4>(e, m.gather4, m.scatter4, in + t * idist, is, idist, out + t * odist, os, odist, sc);
        for (; t + 2 <= howmany; t += 2)
            run_block<V2>(e, m.gather2, m.scatter2, in + t * idist, is, idist, out + t * odist, os, odist, sc);
    }
    for (; t < howmany; ++t)
        run_single(e, in + t * idist, is, out + t * odist, os, in_place, static_cast<C*>(sc));
}

// A sub-batch on the calling thread, with the scratch of its worker.
void run_with_scratch(const ComplexPlan& p, int howmany, const C* in, Index is, Index idist, C* out, Index os,
                      Index odist, bool in_place, bool streamed) {
    if (streamed) {
        scratch::WorkerScratch sc(p.scratch, p.scratch_bytes, streamed_scratch_bytes(p));
        run_streamed(p, howmany, in, idist, out, odist, sc.get());
        return;
    }
    const bool strided = is != 1 || os != 1;
    const std::size_t bytes = call_scratch_bytes(*p.engine, p.lanes, batched(p, howmany, is, os), strided, !in_place);
    if (bytes == 0) {
        run(p, howmany, in, is, idist, out, os, odist, in_place, nullptr);
        return;
    }
    scratch::WorkerScratch sc(p.scratch, p.scratch_bytes, bytes + scratch::kPageSlack);
    const bool apart = bytes <= scratch::kApartUpTo || p.engine->alternates_with_scratch();
    run(p, howmany, in, is, idist, out, os, odist, in_place, apart ? scratch::apart_in_page(sc.get(), in, out) : sc.get());
}

}  // namespace

}  // namespace vrk::cx

using namespace vrk::cx;

namespace {

// Whether a call transforms in place: by the plan, for want of an output,
// or because the output is the input laid out alike.
inline bool in_place_call(const ComplexPlan& p, const vrek_complex* in, const vrek_complex* out, bool same_layout) {
    return (p.pub.flags & VREK_IN_PLACE) || !out || (out == in && same_layout);
}

// A codelet plan on one contiguous transform: one indirect call, as a jump.
inline bool run_whole(const ComplexPlan& p, vrek_complex* in, vrek_complex* out) {
    const CodeletFn whole = p.whole;
    if (!whole || !in) return false;
    whole(in, in_place_call(p, in, out, true) ? in : out);
    return true;
}

// A serial codelet plan on contiguous transforms: the loop of run() alone,
// without the set-up of strided, threaded or scratch-using batches, which
// cost short transforms a twentieth of their time.  Out of line and called
// from vrek() as its last act, so that vrek() keeps no frame and the
// transforms run as close to the caller's stack as single calls do (where
// the stack lay moved 256-point batches by a hundredth either way, until
// they asked ahead into the first-level cache).
[[gnu::noinline]] void run_whole_batch(const ComplexPlan& p, int howmany, vrek_complex* in, int idist,
                                       vrek_complex* out, int odist) {
    const bool in_place = in_place_call(p, in, out, odist == idist);
    run_codelets(*p.engine, howmany, reinterpret_cast<const C*>(in), idist, reinterpret_cast<C*>(in_place ? in : out),
                 in_place ? idist : odist);
}

// Out of line, so that the codelet path keeps no frame of its own.
[[gnu::noinline]] void run_one_through_batch(vrek_plan plan, vrek_complex* in, vrek_complex* out) {
    const int n = plan->n;
    vrek(plan, 1, in, 1, n, out, 1, n);
}

// Every call but a codelet plan's on contiguous arrays.
[[gnu::noinline]] void run_general(ComplexPlan* p, int howmany, vrek_complex* in, int istride, int idist,
                                   vrek_complex* out, int ostride, int odist) {
    if (howmany < 1) return;
    if (!in) vrek_die("vrek: null input array\n");
    const bool in_place = in_place_call(*p, in, out, ostride == istride && odist == idist);
    if (in_place) {
        out = in;
        ostride = istride;
        odist = idist;
    }
    C* cin = reinterpret_cast<C*>(in);
    C* cout = reinterpret_cast<C*>(out);
    const bool strided = istride != 1 || ostride != 1;
    if (strided && p->unit_only) vrek_die("vrek: plan for unit strides called with strides\n");
    vrk::threads::CallScope call(p->threads);
    // Decided for the whole call, so that every sub-batch stores alike.
    const bool streamed = streams_output(*p, howmany, cout, istride, ostride, odist, in_place);
    if (p->threads <= 1 || howmany < 2) {
        run_with_scratch(*p, howmany, cin, istride, idist, cout, ostride, odist, in_place, streamed);
        return;
    }
    // Sub-batches start at multiples of the lane block, so that every
    // transform takes the path it takes in one serial call.
    const Index id = idist, od = odist;
    vrk::threads::parallel_for(p->threads, howmany, p->lanes, vrk::threads::min_chunk_for(vrk::threads::transform_flops(p->pub.n)),
                               [&](std::int64_t b, std::int64_t e, int) {
                                   run_with_scratch(*p, static_cast<int>(e - b), cin + b * id, istride, id,
                                                    cout + b * od, ostride, od, in_place, streamed);
                               });
}

}  // namespace

extern "C" void vrek(vrek_plan plan, int howmany, vrek_complex* in, int istride, int idist, vrek_complex* out,
                     int ostride, int odist) {
    ComplexPlan* p = complex_plan_of(plan);
    if (istride == 1 && ostride == 1 && p->whole && in) {
        if (howmany == 1 && run_whole(*p, in, out)) return;
        if (howmany > 1 && p->threads <= 1) return run_whole_batch(*p, howmany, in, idist, out, odist);
    }
    run_general(p, howmany, in, istride, idist, out, ostride, odist);
}

extern "C" void vrek_one(vrek_plan plan, vrek_complex* in, vrek_complex* out) {
    if (run_whole(*complex_plan_of(plan), in, out)) return;
    run_one_through_batch(plan, in, out);
}
