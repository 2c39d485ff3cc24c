// Execution of multi-dimensional complex plans: one axis pass after another,
// the first reading the input and writing the output, the later ones in
// place on the output; the passes of the innermost axes of a large array
// run that way on one cache-sized block after another.
#include <cstdint>

#include "nd/axis_engine.h"
#include "nd/nd_plan.h"
#include "threads.h"

namespace {

using vrk::nd::AxisStep;
using vrk::nd::LineSet;

struct Layout {
    vrek_complex* in;
    std::int64_t istride, idist;
    vrek_complex* out;
    std::int64_t ostride, odist;
    std::int64_t howmany;
};

std::int64_t checked_mul(std::int64_t a, std::int64_t b) {
    std::int64_t r;
    if (__builtin_mul_overflow(a, b, &r)) vrek_die("vreknd: array offsets overflow 64 bits\n");
    return r;
}

// The lines along pass k's axis: the batch index and every other axis of
// passes [0, npasses).
LineSet lines_of(const vreknd_plan_struct* p, int k, int npasses, std::int64_t howmany, std::int64_t is,
                 std::int64_t id, std::int64_t os, std::int64_t od) {
    LineSet ls;
    ls.add(howmany, id, od);
    for (int j = 0; j < npasses; ++j) {
        if (j == k) continue;
        const vrk::nd::NdPass& q = p->passes[j];
        ls.add(q.n, checked_mul(q.row_stride, is), checked_mul(q.row_stride, os));
    }
    return ls;
}

// Pass k of a call: the one that runs first reads the input, the later
// ones the output.
struct PassView {
    LineSet lines;
    AxisStep axis;
    vrek_complex* src;
};

PassView view_of(const vreknd_plan_struct* p, int k, int npasses, const Layout& L, bool first) {
    const vrk::nd::NdPass& pass = p->passes[k];
    const std::int64_t is = first ? L.istride : L.ostride;
    return PassView{lines_of(p, k, npasses, L.howmany, is, first ? L.idist : L.odist, L.ostride, L.odist),
                    AxisStep{p->plans[pass.plan], pass.n, checked_mul(pass.row_stride, is),
                             checked_mul(pass.row_stride, L.ostride)},
                    first ? L.in : L.out};
}

unsigned engine_options(const vreknd_plan_struct* p) {
    return (p->flags & VREK_FORCE_BUFFERED) ? vrk::nd::kForceBuffered : 0u;
}

// Pass k over the lines of passes [0, npasses); `first`: it reads the input.
void run_pass(const vreknd_plan_struct* p, int k, int npasses, const Layout& L, bool first, int threads) {
    // Groups of gathered lines: the plan's own when it owns scratch, else
    // sized for this call's lines (interleaved batches bring more lines).
    const vrk::nd::AxisScratch own{p->scratch, p->scratch_elems};
    const PassView v = view_of(p, k, npasses, L, first);
    const std::int64_t group = p->scratch ? p->passes[k].group : vrk::nd::group_size(v.axis.n, v.lines.lines());
    vrk::nd::run_axis(v.axis, v.lines, v.src, L.out, own, group, engine_options(p), threads);
}

void run_passes(const vreknd_plan_struct* p, int first, int end, int npasses, const Layout& L, int threads) {
    for (int k = first; k < end; ++k) run_pass(p, k, npasses, L, k == 0, threads);
}

// Sub-arrays of the innermost axes up to this size are transformed along all
// of those axes one sub-array at a time, while it stays in a core's cache,
// instead of by one sweep over the whole array per axis.
constexpr std::int64_t kBlockBytes = std::int64_t{1} << 20;

// The leading passes worth running block by block, or 0.  Only arrays of
// unit strides: their blocks lie apart, where interleaved ones would each
// spread over the whole array.
int blocked_passes(const vreknd_plan_struct* p, const Layout& L) {
    if (L.istride != 1 || L.ostride != 1) return 0;
    std::int64_t elems = 1;
    int k = 0;
    while (k < p->npasses && elems * p->passes[k].n * static_cast<std::int64_t>(sizeof(vrek_complex)) <= kBlockBytes)
        elems *= p->passes[k++].n;
    return k >= 2 && (k < p->npasses || L.howmany > 1) ? k : 0;
}

// Passes [0, k) block by block: the blocks (the batch index and the axes of
// the later passes) split among the threads, each block's passes serial.
void run_blocked(const vreknd_plan_struct* p, int k, const Layout& L) {
    std::int64_t count = L.howmany;
    for (int j = k; j < p->npasses; ++j) count *= p->passes[j].n;
    const double elems = static_cast<double>(p->passes[k - 1].row_stride * p->passes[k - 1].n);  // of a block
    double flops = 0;
    for (int j = 0; j < k; ++j)
        flops += vrk::threads::transform_flops(p->passes[j].n) * elems / static_cast<double>(p->passes[j].n);
    vrk::threads::parallel_for(p->threads, count, 1, vrk::threads::min_chunk_for(flops), [&](std::int64_t b,
                                                                                          std::int64_t e, int) {
        for (std::int64_t block = b; block < e; ++block) {
            // Block number: batch index slowest, then the later passes' axes.
            std::int64_t rest = block, ioff = 0, ooff = 0;
            for (int j = p->npasses - 1; j >= k; --j) {
                const std::int64_t i = rest % p->passes[j].n;
                rest /= p->passes[j].n;
                ioff += checked_mul(i, checked_mul(p->passes[j].row_stride, L.istride));
                ooff += checked_mul(i, checked_mul(p->passes[j].row_stride, L.ostride));
            }
            ioff += checked_mul(rest, L.idist);
            ooff += checked_mul(rest, L.odist);
            const Layout one{L.in + ioff, L.istride, L.idist, L.out + ooff, L.ostride, L.odist, 1};
            run_passes(p, 0, k, k, one, 1);
        }
    });
}

// The two passes of a plan that runs its strided pass first: unit strides,
// out of place.
bool runs_strided_first(const vreknd_plan_struct* p, const Layout& L) {
    return p->strided_first && p->npasses == 2 && L.in != L.out && L.istride == 1 && L.ostride == 1;
}

void run_strided_first(const vreknd_plan_struct* p, const Layout& L) {
    run_pass(p, 1, 2, L, true, p->threads);
    run_pass(p, 0, 2, L, false, p->threads);
}

void execute(const vreknd_plan_struct* p, const Layout& L) {
    if (p->npasses == 0) {
        if (L.in != L.out) {
            LineSet ls;
            ls.add(L.howmany, L.idist, L.odist);
            vrk::nd::copy_points(ls, L.in, L.out);
        }
        return;
    }
    if (runs_strided_first(p, L)) {
        run_strided_first(p, L);
        return;
    }
    const int k = blocked_passes(p, L);
    if (k > 0) run_blocked(p, k, L);
    run_passes(p, k, p->npasses, p->npasses, L, p->threads);
}

}  // namespace

extern "C" {

void vreknd(vreknd_plan plan, int howmany, vrek_complex* in, int istride, int idist, vrek_complex* out,
            int ostride, int odist) {
    if (!plan) vrek_die("vreknd: null plan\n");
    if (howmany < 1) return;
    if (!in) vrek_die("vreknd: null input array\n");
    const bool in_place = (plan->flags & VREK_IN_PLACE) || !out ||
                          (out == in && ostride == istride && odist == idist);
    Layout L{in, istride, idist, in_place ? in : out, in_place ? istride : ostride, in_place ? idist : odist,
             howmany};
    if ((plan->flags & VREK_NO_BATCHING) && howmany > 1) {
        Layout one = L;
        one.howmany = 1;
        for (std::int64_t t = 0; t < howmany; ++t) {
            one.in = L.in + checked_mul(t, L.idist);
            one.out = L.out + checked_mul(t, L.odist);
            execute(plan, one);
        }
        return;
    }
    execute(plan, L);
}

void vreknd_one(vreknd_plan plan, vrek_complex* in, vrek_complex* out) {
    const std::int64_t total = plan ? plan->total : 1;
    // The distance is unused for a single transform; keep it within int.
    const int dist = total > 0x7fffffff ? 0 : static_cast<int>(total);
    vreknd(plan, 1, in, 1, dist, out, 1, dist);
}

}  // extern "C"
