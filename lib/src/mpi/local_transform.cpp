// Local transforms of the distributed plans.
#include "mpi/local_transform.h"

#include <climits>
#include <cstring>

namespace vrk::mpi {

namespace {

// The plan's flags word also carries distributed bits such as VREK_MPI_TRANSPOSED_OUT; this mask
// keeps them from the local planners.
constexpr int kLocalFlags = VREK_MEASURE | VREK_USE_WISDOM;

bool fits(i64 v) { return v >= 0 && v <= INT_MAX; }

}  // namespace

bool make_transform(LocalTransform& t, Op op, int dir, const Layout& L, i64 n_real, int first, int last, int flags) {
    // Both handles start null, so destroy_transform can be called even after a false return.
    t = LocalTransform{op, first, last, 1, 1, 1, 1, 1, nullptr, nullptr, false};
    if (first > 0) t.lead = L.extent_at(0);
    int dims[3], real_dims[3], rank = 0;
    bool leading = true;
    // A 4 x 1 x 8 box with first = 1 and last = 2 gives lead = outer = 4, block = 8, inner = 1
    // and, with the length-1 dimension dropped, a rank-1 plan of length 8.
    for (int pos = 0; pos < 3; ++pos) {
        const i64 e = L.extent_at(pos);
        if (e == 0) t.empty = true;
        if (pos < first) {
            t.outer *= e;
        } else if (pos > last) {
            t.inner *= e;
        } else {
            // Real ops need dimension 2 at storage position 2: 8 reals there face 5 complex
            // values.
            const i64 er = (op != Op::Complex && pos == 2) ? n_real : e;
            t.block *= e;
            t.real_block *= er;
            // Leading length-1 dimensions change nothing; the last stays.
            if (leading && e == 1 && pos < last) continue;
            leading = false;
            if (!fits(e) || !fits(er)) return false;
            dims[rank] = static_cast<int>(e);
            real_dims[rank++] = static_cast<int>(er);
        }
    }
    // An empty share counts as success and gets no plan.
    if (t.empty) return true;
    // Bounding the full products here is what lets run_transform_part narrow its counts and
    // distances to int.
    if (!fits(t.outer * t.block * t.inner) || !fits(t.outer * t.real_block)) return false;
    if (op == Op::Complex) {
        // A length-1 complex transform is the identity, so the run only has to copy.
        if (rank == 1 && dims[0] == 1) return true;
        t.cplan = vreknd_create_plan(rank, dims, dir, flags & kLocalFlags);
        return t.cplan != nullptr;
    }
    t.rplan = rvreknd_create_plan(rank, real_dims, op == Op::R2C ? VREK_FORWARD : VREK_BACKWARD, flags & kLocalFlags);
    return t.rplan != nullptr;
}

void destroy_transform(LocalTransform& t) {
    if (t.cplan) vreknd_destroy_plan(t.cplan);
    if (t.rplan) rvreknd_destroy_plan(t.rplan);
    t.cplan = nullptr;
    t.rplan = nullptr;
}

void run_transform(const LocalTransform& t, void* src, void* dst) { run_transform_part(t, src, dst, 0, t.lead); }

void run_transform_part(const LocalTransform& t, void* src, void* dst, i64 lo, i64 hi) {
    // This must precede the division below, since lead is 0 when position 0 is empty.
    if (t.empty || hi <= lo) return;
    // Outer items from `first` on, and where they start on either side.
    const i64 per_index = t.outer / t.lead;
    // With outer = 12 and lead = 4, indices [1, 3) start at item 3 and cover 6 items.
    const i64 first = lo * per_index;
    const int outer = static_cast<int>((hi - lo) * per_index), inner = static_cast<int>(t.inner);
    const int block = static_cast<int>(t.block), real_block = static_cast<int>(t.real_block);
    switch (t.op) {
        case Op::R2C:
            rvreknd_real_to_complex(t.rplan, outer, static_cast<double*>(src) + first * real_block, 1, real_block,
                                    static_cast<vrek_complex*>(dst) + first * block, 1, block);
            return;
        case Op::C2R:
            rvreknd_complex_to_real(t.rplan, outer, static_cast<vrek_complex*>(src) + first * block, 1, block,
                                    static_cast<double*>(dst) + first * real_block, 1, real_block);
            return;
        case Op::Complex:
            break;
    }
    // With block = 4 and inner = 5, each outer item spans 20 elements holding 5 interleaved
    // transforms.
    const i64 span = t.block * t.inner;
    auto* in = static_cast<vrek_complex*>(src) + first * span;
    auto* out = static_cast<vrek_complex*>(dst) + first * span;
    if (!t.cplan) {
        // In place the data is already there, and memcpy must not be given overlapping buffers.
        if (in != out) std::memcpy(out, in, sizeof(vrek_complex) * static_cast<std::size_t>(outer * span));
        return;
    }
    // Runs are contiguous here, so one batched call covers all outer items.
    if (inner == 1) {
        vreknd(t.cplan, outer, in, 1, block, out, 1, block);
        return;
    }
    // Lines of the run lie `inner` apart; one call per outer index.
    for (i64 o = 0; o < outer; ++o) vreknd(t.cplan, inner, in + o * span, inner, 1, out + o * span, inner, 1);
}

}  // namespace vrk::mpi
