// The four-step step: two passes over groups of columns, each group
// gathered into blocks of four lanes (eight where the 512-bit kernels run)
// that stay in the cache while the sub-engine transforms them.  A group's
// arithmetic is the same whichever thread runs it, so the result does not
// depend on the thread count.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "fourstep.h"
#include "fourstep_columns.h"
#include "fourstep_kernels.h"
#include "kernel_table.h"
#include "memory_hints.h"
#include "roots.h"
#include "scratch_cache.h"
#include "shared_tables.h"
#include "step_factory.h"
#include "threads.h"

namespace vrk::cx {

namespace {

constexpr std::size_t kAlign = 64;

// Rows a gather asks for ahead of the one it moves: a group's rows lie a
// page or more apart, beyond the hardware prefetcher.  Only for data that
// does not stay in the last-level cache: there the prefetches cost more
// than they save (2^19, 16 MB in and out, a twentieth slower with them;
// 2^20 and 2^22 a seventh faster).
constexpr std::ptrdiff_t kGatherAhead = 24;

std::size_t round_up(std::size_t bytes) { return (bytes + kAlign - 1) / kAlign * kAlign; }

// Whole columns (fourstep_columns.h) up to this length: a single transform
// of 4096 points leaves the first-level cache, and a group of 32 such
// columns the second-level one.
constexpr long long kColumnsUpTo = 2048;
// Columns a group of whole columns: 32, a half kilobyte of each row
// (2^19 to 2^22 fastest there: at 64, a megabyte of 1024-point columns fills
// the second-level cache, 2^19 a tenth slower; at 16, 2^21 and 2^22 a sixth
// slower), down to 16 where threads would get fewer than eight groups each
// (2^20 on 8 threads 4.7-5.1 times one thread, at four groups 4.3-4.5).
constexpr long long kColumnGroup = 32, kMinColumnGroup = 16;
// Columns of a group lie a page and two lines apart, not a whole number of
// pages: the lines of one row of the group then fall into different sets.
constexpr long long kColumnPad = 8;

long long column_pitch(long long len) { return len + kColumnPad; }

// Columns a group for `columns` columns on `threads` threads.
long long column_group(long long columns, int threads) {
    long long g = kColumnGroup;
    while (g > kMinColumnGroup && (columns % g != 0 || columns / g < 8LL * threads)) g /= 2;
    return g;
}

int ceil_log2(long long n) {
    int b = 0;
    while ((1LL << b) < n) ++b;
    return b;
}

// exp(+2 pi i k / n), 0 <= k < n, to about 64 bits: the exact octant
// reduction of unit_root() with long-double sine and cosine, kept as a
// double and its rest.
RootDD root_dd(long long k, long long n) {
    const Octant q = octant_of(k, n);
    const long double quarter_pi = 0.785398163397448309615660845819875721L;
    long double a = quarter_pi * static_cast<long double>(q.m) / static_cast<long double>(n);
    long double x, y;
    from_octant(q.o, cosl(a), sinl(a), x, y);
    const double xr = static_cast<double>(x), yi = static_cast<double>(y);
    return {xr, yi, static_cast<double>(x - xr), static_cast<double>(y - yi)};
}

// The two tables of the middle twiddles, shared by both directions.
struct MiddleRoots {
    Vector<RootDD> hi, lo;
    int sbits = 0;
};
using SharedRoots = SharedTables<MiddleRoots>;

void build_middle_roots(MiddleRoots& t, long long n) {
    t.sbits = (ceil_log2(n) + 1) / 2;
    const long long step = 1LL << t.sbits;
    t.lo.resize(static_cast<std::size_t>(step));
    for (long long k = 0; k < step; ++k) t.lo[k] = root_dd(k % n, n);
    t.hi.resize(static_cast<std::size_t>((n + step - 1) / step));
    for (std::size_t h = 0; h < t.hi.size(); ++h) t.hi[h] = root_dd(static_cast<long long>(h) * step, n);
}

// The twiddles of every column for whole columns (run_columns), column
// after column: near[j 2^qbits + kl] = w^(j kl), far[j far_count + kh] =
// w^(j kh 2^qbits), with w = exp(+2 pi i / n); the forward direction takes
// their conjugates.  Built once, they cost a twentieth of 2^20's time less
// than making each group's anew, for a sixteenth of the array's size.
struct ColumnRoots {
    Vector<C> near, far;
};
using SharedColumnRoots = SharedTables<ColumnRoots>;

template <class V>
const FourStepKernels<V>& kernels() {
    if constexpr (Lanes<V>::count == 8) {
        static const FourStepKernels<V8> k = avx512vl_fourstep_kernels8();
        return k;
    } else {
        static const FourStepKernels<V4> k =
            kernels_for_cpu(base_fourstep_kernels, avx2_fourstep_kernels, avx512vl_fourstep_kernels);
        return k;
    }
}

// In place, the intermediate array A lives partly in a work area and partly
// in the caller's array.  The rows j < h of A, made first while the whole
// input is unread, go to the work area; a later row's element (j, k) goes
// to its own place j n2 + k of the array when that place's column of the
// input, (j n2 + k) mod n1 < h, has been read already, else to the work
// area after the first rows.  Pass 2 then finds each column of A in its own
// column of the array or in the work area, and overwrites only that column:
// about n/4 of A stays in the array, and the work area holds 3n/4.
class InPlaceMap {
public:
    InPlaceMap(long long n1, long long n2) : n1_(n1), n2_(n2), h_(n1 / 8 * 4), size_(h_ * n2) {
        for (long long j = h_; j < n1; ++j) {
            const long long r = j * n2 % n1;
            start_.push_back(r);
            base_.push_back(size_);
            size_ += kept_before(r + n2) - kept_before(r);
        }
    }
    long long split() const { return h_; }
    long long size() const { return size_; }  // elements of the work area

    // Element (j, k) of A, j >= split(): true when it stays in the array at
    // j n2 + k, else false with its index in the work area.
    bool in_array(long long j, long long k, long long& index) const {
        const long long r = start_[j - h_], c = r + k;
        if ((c >= n1_ ? c - n1_ : c) < h_) return true;
        index = base_[j - h_] + kept_before(c) - kept_before(r);
        return false;
    }
    // The same along a whole row, j >= split(), a run at a time: put(k0,
    // k1, in_array, index) for runs of k that all stay in the array or all
    // go to the work area from index on; a row has four runs at most.
    template <class F>
    void for_row_runs(long long j, const F& put) const {
        long long k = 0, col = start_[j - h_], index = base_[j - h_];
        while (k < n2_) {
            const bool in = col < h_;
            const long long len = std::min(in ? h_ - col : n1_ - col, n2_ - k);
            put(k, k + len, in, index);
            if (!in) index += len;
            k += len;
            col += len;
            if (col == n1_) col = 0;
        }
    }

private:
    // Columns c' < c with c' mod n1 >= h (work-area columns), c <= 2 n1.
    long long kept_before(long long c) const {
        const long long first = std::clamp(c - h_, 0LL, n1_ - h_);
        const long long second = std::max(c - n1_ - h_, 0LL);
        return first + second;
    }
    long long n1_, n2_, h_, size_;
    Vector<long long> start_;  // j >= h: (j n2) mod n1, the input column of j n2
    Vector<long long> base_;   // j >= h: work-area index of the row's first element there
};

// Four values s apart into lanes first .. first + 3 of v.
template <class V>
inline void load_quad(cplx<V>& v, int first, const C* p, std::ptrdiff_t s) {
    for (int l = 0; l < 4; ++l) {
        v.r[first + l] = p[l * s].r;
        v.i[first + l] = p[l * s].i;
    }
}

class FourStepStep final : public Step {
public:
    FourStepStep(long long n, long long n1, int dir, const Engine& sub1, const Engine& sub2, int threads,
                 const SharedRoots::Entry* roots, bool whole_columns)
        : n1_(n1), n2_(n / n1), dir_(dir), threads_(threads < 1 ? 1 : threads), sub1_(sub1), sub2_(sub2),
          shared_(roots), map_(n1, n / n1) {
        split_ = {roots->value.hi.data(), roots->value.lo.data(), roots->value.sbits};
        qbits_ = ceil_log2(n2_) / 2;
        far_count_ = (n2_ + (1LL << qbits_) - 1) >> qbits_;
        lanes_ = fourstep_eight_lanes(n1_, n2_) ? 8 : 4;
        const std::size_t lane = lanes_ == 8 ? sizeof(cplx<V8>) : sizeof(cplx<V4>);
        const std::size_t longest = static_cast<std::size_t>(n1_ > n2_ ? n1_ : n2_);
        sub_elems_ = sub1_.scratch > sub2_.scratch ? sub1_.scratch : sub2_.scratch;
        // Groups of blocks of four columns.  Data that stays in the
        // last-level cache: up to eight blocks, as many as keep the blocks
        // of one group within half a megabyte; the longer runs along each
        // row that the gathers then read outweigh the blocks' spilling
        // from the second-level cache.  Beyond it, where the gathers fetch
        // their rows ahead, twelve blocks whatever the length: each visit
        // of a row's page then brings twelve lines (2^21 and 2^22 a twelfth
        // faster than eight, a sixth than four; 2^20 a fortieth than
        // eight).  Blocks of eight columns: half as many in the cache;
        // beyond it eight, sixteen lines a visit (2^20 a thirtieth faster
        // than six, 2^22 a fiftieth; four lost as much).  Few enough,
        // either way, that every thread has four groups of the shorter
        // pass to take, so that a thread that falls behind holds up the
        // others by a quarter of its share at most.  The arithmetic of a
        // column does not depend on its group.
        longest_ = static_cast<std::ptrdiff_t>(longest);
        ahead_ = hints::worth_streaming(2.0 * static_cast<double>(n) * sizeof(C)) ? kGatherAhead : 0;
        // Pass 1 streams the rows of A when A alone outgrows the cache
        // share: pass 2 then reads it from memory whatever the stores did,
        // and a streaming store does not first read the line it replaces
        // (2^21 and 2^22 a twelfth and a twentieth faster).  An A that fits
        // is better left in the cache (2^20 a fortieth slower streamed),
        // except by blocks of eight columns, which stream whole lines: there
        // the data beyond the cache is enough (2^20 a thirtieth faster).
        stream_rows_ = hints::worth_streaming(static_cast<double>(n) * sizeof(C)) || (lanes_ == 8 && ahead_ > 0);
        // With several threads each reads in pass 2 rows of A that the
        // others wrote, and where their cores share no last-level cache
        // (virtual CPUs spread over several) such rows come sooner from
        // memory than from another core's cache: out of place, beyond the
        // cache, A is streamed whatever its size (2^20 on 2, 4 and 8
        // threads 1.45, 2.33 and 3.60 times one thread, then 1.59, 2.60
        // and 3.88).  In place, where most of A goes to the work area, it
        // cost more on 2 threads than it saved.
        stream_shared_ = threads_ > 1 && ahead_ > 0;
        // Blocks of eight columns also stream the result beyond the cache,
        // whole lines that then need not be read first (2^20 and 2^22 a
        // fiftieth and a thirty-fifth faster, 2^22 in place a twelfth).
        stream_out_ = lanes_ == 8 && ahead_ > 0;
        const long long per_thread = n2_ / lanes_ / (4LL * threads_);
        const long long fitting = std::min(8192 / static_cast<long long>(longest), 8LL) * 4 / lanes_;
        const long long wanted = ahead_ > 0 ? (lanes_ == 8 ? 8 : 12) : fitting;
        blocks_ = static_cast<int>(std::clamp<long long>(std::min(wanted, per_thread), 1, 12));
        block_bytes_ = round_up(longest * lane * static_cast<std::size_t>(blocks_));
        sub_bytes_ = round_up((sub_elems_ > 0 ? sub_elems_ : 1) * lane);
        near_bytes_ = round_up((std::size_t{1} << qbits_) * lane);
        far_bytes_ = round_up(static_cast<std::size_t>(far_count_) * lane);
        stage_bytes_ = round_up(static_cast<std::size_t>(n2_) * lane);
        // Only the in-place form stages rows, so out of place a worker's
        // area ends before the stage.
        apart_bytes_ = block_bytes_ + sub_bytes_ + near_bytes_ + far_bytes_;
        worker_bytes_ = apart_bytes_ + stage_bytes_;
        // Whole columns where their kernels run, out of place on unit
        // strides (run_columns); the choice depends on neither the arrays
        // nor the thread count, so neither changes a result.
        columns_ = whole_columns;
        if (columns_) {
            group1_ = column_group(n1_, threads_);
            group2_ = column_group(n2_, threads_);
            const std::size_t cols = std::max(static_cast<std::size_t>(group1_ * column_pitch(n2_)),
                                              static_cast<std::size_t>(group2_ * column_pitch(n1_)));
            columns_bytes_ = round_up(cols * sizeof(C));
            column_bytes_ = columns_bytes_ + sub_bytes_;
            char key[64];
            std::snprintf(key, sizeof key, "fourstep-columns/%lld/%lld", n, n1);
            column_roots_ = SharedColumnRoots::acquire(String(key), [&](ColumnRoots& t) { build_column_roots(t); });
        }
    }
    ~FourStepStep() override {
        SharedRoots::release(shared_);
        if (column_roots_) SharedColumnRoots::release(column_roots_);
    }

    // In place, the work area of A; the batched lanes also need a line and
    // the sub-engines' scratch before it.  The groups' areas come from the
    // threads' own scratch (for_groups).
    std::size_t work_size() const override { return lanes_work() + static_cast<std::size_t>(map_.size()); }
    std::size_t work_size_apart() const override { return lanes_work(); }
    bool in_place_ok() const override { return true; }
    bool strided_ok() const override { return true; }

    void run(const C* in, C* out, C* work) const override { run_strided(in, 1, out, 1, work); }
    void run(const cplx<V2>* in, cplx<V2>* out, cplx<V2>* work) const override { run_lanes(in, out, work); }
    void run(const cplx<V4>* in, cplx<V4>* out, cplx<V4>* work) const override { run_lanes(in, out, work); }
    void run(const cplx<V8>* in, cplx<V8>* out, cplx<V8>* work) const override { run_lanes(in, out, work); }

    void run_strided(const C* in, std::ptrdiff_t is, C* out, std::ptrdiff_t os, C* work) const override {
        if (columns_ && in != out && is == 1 && os == 1)
            run_columns(in, out);
        else if (lanes_ == 8)
            run_groups<V8>(in, is, out, os, work);
        else
            run_groups<V4>(in, is, out, os, work);
    }

private:
    template <class V>
    struct Worker {
        cplx<V>* block;
        cplx<V>* sub;
        cplx<V>* near;
        cplx<V>* far;
        cplx<V>* stage;
    };

    // Both passes on blocks of V, L = lanes columns a block; a unit of the
    // groups is one block.
    template <class V>
    void run_groups(const C* in, std::ptrdiff_t is, C* out, std::ptrdiff_t os, C* work) const {
        constexpr int L = Lanes<V>::count;
        const std::ptrdiff_t n1 = n1_, n2 = n2_, span = longest_;
        const FourStepKernels<V>& k = kernels<V>();
        const bool stream = stream_rows_ || (stream_shared_ && in != out);
        // Pass 1 on the columns j0 .. j0 + L count - 1: transform, twiddle,
        // and hand row j (with its row of A in rows[(j - j0) n2 ..]) to put.
        auto columns = [&](const Worker<V>& wk, std::ptrdiff_t j0, int count, C* rows, std::ptrdiff_t row_dist,
                           std::ptrdiff_t col_stride, bool staged, auto&& put) {
            k.gather_group(in + j0 * is, n1 * is, is, count, n2, wk.block, span, ahead_);
            // The next group's rows, a share with each block: as much as
            // the blocks done free in the cache.
            const std::ptrdiff_t next_j0 = j0 + L * count;
            RowsAhead next;
            if (ahead_ > 0 && next_j0 < n1) {
                next.data = in + next_j0 * is;
                next.row_stride = n1 * is;
                next.col_stride = is;
                next.b = static_cast<int>(std::min<std::ptrdiff_t>(blocks_, (n1 - next_j0) / L));
            }
            for (int c = 0; c < count; ++c) {
                next.first = n2 * c / count;
                next.last = n2 * (c + 1) / count;
                const std::ptrdiff_t j = j0 + L * c;
                const cplx<V>* res = sub2_.execute_between(wk.block + c * span, wk.sub);
                k.group_twiddles({&split_, j, qbits_, far_count_, dir_, wk.near, wk.far});
                C* dst = staged ? reinterpret_cast<C*>(wk.stage) : rows + j * row_dist;
                k.twiddle_rows(res, wk.near, wk.far, qbits_, n2, dst, row_dist, col_stride, stream && !staged,
                               next);
                if (staged)
                    for (int l = 0; l < L; ++l) put(j + l, dst + l * n2);
            }
        };
        // A sub-engine that transforms in place leaves the group in its
        // blocks, and the group goes out in one sweep along the rows; a
        // chain of passes may end in the scratch, and each block goes out
        // from there as it is done (no copy back into the block).  Out of
        // place the sweep asks, as it goes, for the rows of the next group
        // of A, which lie next to the ones it writes.
        auto transform_out = [&](const Worker<V>& wk, std::ptrdiff_t k0, int count, bool fetch_next) {
            if (sub1_.single_in_place()) {
                for (int c = 0; c < count; ++c) sub1_.execute_between(wk.block + c * span, wk.sub);
                const std::ptrdiff_t k1 = k0 + L * count;
                const bool next = fetch_next && ahead_ > 0 && k1 < n2;
                const int next_b = static_cast<int>(std::min<std::ptrdiff_t>(blocks_, (n2 - k1) / L));
                k.scatter_group(wk.block, span, count, n1, out + k0 * os, n2 * os, os, stream_out_,
                                next ? out + k1 * os : nullptr, next_b);
                return;
            }
            for (int c = 0; c < count; ++c) {
                const cplx<V>* res = sub1_.execute_between(wk.block + c * span, wk.sub);
                k.scatter_group(res, span, 1, n1, out + (k0 + L * c) * os, n2 * os, os, stream_out_, nullptr, 0);
            }
        };
        auto no_put = [](std::ptrdiff_t, const C*) {};
        if (in != out) {
            // A is the output array.
            for_groups<V>(0, n1 / L, apart_bytes_, [&](const Worker<V>& wk, std::ptrdiff_t u0, int count) {
                columns(wk, L * u0, count, out, n2 * os, os, false, no_put);
            });
            for_groups<V>(0, n2 / L, apart_bytes_, [&](const Worker<V>& wk, std::ptrdiff_t u0, int count) {
                k.gather_group(out + L * u0 * os, n2 * os, os, count, n1, wk.block, span, ahead_);
                transform_out(wk, L * u0, count, true);
            });
            return;
        }
        C* x = out;
        C* area = work;
        const std::ptrdiff_t h = map_.split();
        // h is a multiple of four, not always of eight: the columns below
        // it go to the work area a block at a time, the rest of the last
        // block with the columns after it.
        const std::ptrdiff_t h_units = h / L;
        for_groups<V>(0, h_units, worker_bytes_, [&](const Worker<V>& wk, std::ptrdiff_t u0, int count) {
            columns(wk, L * u0, count, area, n2, 1, false, no_put);
        });
        for_groups<V>(h_units, n1 / L, worker_bytes_, [&](const Worker<V>& wk, std::ptrdiff_t u0, int count) {
            columns(wk, L * u0, count, nullptr, n2, 1, true, [&](std::ptrdiff_t j, const C* row) {
                if (j < h) {
                    std::memcpy(area + j * n2, row, static_cast<std::size_t>(n2) * sizeof(C));
                    return;
                }
                C* home = x + j * n2 * is;
                map_.for_row_runs(j, [&](long long k0, long long k1, bool in_array, long long index) {
                    if (!in_array)
                        std::memcpy(area + index, row + k0, static_cast<std::size_t>(k1 - k0) * sizeof(C));
                    else if (is == 1)
                        std::memcpy(home + k0, row + k0, static_cast<std::size_t>(k1 - k0) * sizeof(C));
                    else
                        for (long long kk = k0; kk < k1; ++kk) home[kk * is] = row[kk];
                });
            });
        });
        for_groups<V>(0, n2 / L, worker_bytes_, [&](const Worker<V>& wk, std::ptrdiff_t u0, int count) {
            const std::ptrdiff_t k0 = L * u0;
            k.gather_group(area + k0, n2, 1, count, h, wk.block, span, ahead_);
            // Four columns of a row j >= h lie together, in the array or in
            // the work area; the rows are asked for ahead as in the gathers.
            auto quad = [&](std::ptrdiff_t j, std::ptrdiff_t kk, std::ptrdiff_t& stride) -> const C* {
                long long index;
                stride = is;
                if (map_.in_array(j, kk, index)) return x + (j * n2 + kk) * is;
                stride = 1;
                return area + index;
            };
            for (std::ptrdiff_t j = h; j < n1; ++j)
                for (int c = 0; c < count; ++c)
                    for (int q = 0; q < L; q += 4) {
                        std::ptrdiff_t stride;
                        const std::ptrdiff_t kk = k0 + L * c + q;
                        if (ahead_ > 0 && j + ahead_ < n1) __builtin_prefetch(quad(j + ahead_, kk, stride));
                        const C* p = quad(j, kk, stride);
                        load_quad(wk.block[c * span + j], q, p, stride);
                    }
            transform_out(wk, k0, count, false);
        });
    }

    // f(worker, first unit, units) over the units [first, last) of blocks
    // of columns in groups of blocks_ units (fewer in the last group), split
    // among the threads.  The groups do not depend on the split.  Every
    // thread works in `area` bytes of its own scratch cache, on huge pages.
    // With the areas side by side in one block, a thread on a core far from
    // the caller's took up to twice the caller's time for the same groups
    // (2^20 on 2 threads 1.4 times one thread, then 1.8-2.0 at every offset
    // of the arrays tried); on small pages the blocks' strides miss the
    // TLB, and more so the more threads share the work (2^20 on 8 threads
    // 3.3 times one thread, on huge pages 5.2; on 4, 2.4 and 3.4).  On one
    // thread, small pages made the speed depend on which frames the area
    // got: two plans of one recipe differed by 3-5% (2^19), consistently
    // for as long as they lived; on huge pages they run alike, at the
    // average of the small pages' spread.
    template <class V, class F>
    void for_groups(std::ptrdiff_t first, std::ptrdiff_t last, std::size_t area, const F& f) const {
        const std::ptrdiff_t groups = (last - first + blocks_ - 1) / blocks_;
        threads::parallel_for(threads_, groups, 1, 1, [&](std::int64_t b, std::int64_t e, int) {
            const scratch::WorkerScratch own(nullptr, 0, area, scratch::Pages::huge);
            const Worker<V> wk = worker<V>(own.as<unsigned char>());
            for (std::int64_t g = b; g < e; ++g) {
                const std::ptrdiff_t u0 = first + g * blocks_;
                f(wk, u0, static_cast<int>(std::min<std::ptrdiff_t>(blocks_, last - u0)));
            }
        });
    }

    // The buffers of a worker's area at p; the stage lies beyond the first
    // apart_bytes_, unused out of place.
    template <class V>
    Worker<V> worker(unsigned char* p) const {
        std::size_t offset = 0;
        auto next = [&](std::size_t bytes) {
            auto* at = reinterpret_cast<cplx<V>*>(p + offset);
            offset += bytes;
            return at;
        };
        Worker<V> wk;
        wk.block = next(block_bytes_);
        wk.sub = next(sub_bytes_);
        wk.near = next(near_bytes_);
        wk.far = next(far_bytes_);
        wk.stage = next(stage_bytes_);
        return wk;
    }

    // Batched lanes (several whole transforms side by side): one column at
    // a time on one thread, with scalar twiddles, A placed as run_strided()
    // places it.  Plans of these lengths do not batch; this keeps every
    // recipe executable on every path.
    std::size_t lanes_work() const { return static_cast<std::size_t>(longest_) + sub_elems_; }

    template <class T>
    void run_lanes(const cplx<T>* in, cplx<T>* out, cplx<T>* work) const {
        const long long n1 = n1_, n2 = n2_, h = map_.split();
        const bool apart = in != out;
        cplx<T>* buf = work;
        cplx<T>* sub = work + longest_;
        cplx<T>* area = sub + sub_elems_;
        auto a_at = [&](long long j, long long k) -> cplx<T>& {
            long long index;
            if (apart) return out[j * n2 + k];
            if (j < h) return area[j * n2 + k];
            return map_.in_array(j, k, index) ? out[j * n2 + k] : area[index];
        };
        for (long long j1 = 0; j1 < n1; ++j1) {
            for (long long j2 = 0; j2 < n2; ++j2) buf[j2] = in[j1 + n1 * j2];
            const cplx<T>* res = sub2_.execute_between(buf, sub);
            for (long long k2 = 0; k2 < n2; ++k2) {
                C w;
                root_at<false>(split_, j1 * k2, dir_, w.r, w.i);
                a_at(j1, k2) = mul(res[k2], w);
            }
        }
        for (long long k2 = 0; k2 < n2; ++k2) {
            for (long long j1 = 0; j1 < n1; ++j1) buf[j1] = a_at(j1, k2);
            const cplx<T>* res = sub1_.execute_between(buf, sub);
            for (long long k1 = 0; k1 < n1; ++k1) out[k1 * n2 + k2] = res[k1];
        }
    }

    // Eight columns' twiddles at a time by the group kernel, one a lane,
    // then taken out of the lanes.
    void build_column_roots(ColumnRoots& t) const {
        const std::size_t near_count = std::size_t{1} << qbits_, far_count = static_cast<std::size_t>(far_count_);
        t.near.resize(static_cast<std::size_t>(n1_) * near_count);
        t.far.resize(static_cast<std::size_t>(n1_) * far_count);
        Vector<cplx<V8>> near8(near_count), far8(far_count);
        for (long long j0 = 0; j0 < n1_; j0 += 8) {
            kernels<V8>().group_twiddles({&split_, j0, qbits_, far_count_, 1, near8.data(), far8.data()});
            for (int l = 0; l < 8; ++l) {
                const std::size_t j = static_cast<std::size_t>(j0 + l);
                for (std::size_t i = 0; i < near_count; ++i) t.near[j * near_count + i] = {near8[i].r[l], near8[i].i[l]};
                for (std::size_t i = 0; i < far_count; ++i) t.far[j * far_count + i] = {far8[i].r[l], far8[i].i[l]};
            }
        }
    }

    // The buffers of a thread's area for whole columns.
    struct ColumnArea {
        C* cols;  // the group's columns, column_pitch() apart
        C* sub;   // the sub-engines' scratch
    };

    ColumnArea column_area(unsigned char* p) const {
        return {reinterpret_cast<C*>(p), reinterpret_cast<C*>(p + columns_bytes_)};
    }

    // f(area, first column) for the groups of `group` columns among
    // `columns`, split among the threads; each works in an area of its own
    // scratch cache on huge pages, as for_groups() explains.
    template <class F>
    void for_column_groups(std::ptrdiff_t columns, std::ptrdiff_t group, const F& f) const {
        threads::parallel_for(threads_, columns / group, 1, 1, [&](std::int64_t b, std::int64_t e, int) {
            const scratch::WorkerScratch own(nullptr, 0, column_bytes_, scratch::Pages::huge);
            const ColumnArea a = column_area(own.as<unsigned char>());
            for (std::int64_t g = b; g < e; ++g) f(a, static_cast<std::ptrdiff_t>(g) * group);
        });
    }

    // The `count` columns of length n in a's buffer, each in its place.
    static void transform_columns(const Engine& sub, const ColumnArea& a, std::ptrdiff_t count, std::ptrdiff_t n) {
        for (std::ptrdiff_t c = 0; c < count; ++c) {
            C* col = a.cols + c * column_pitch(n);
            const C* res = sub.execute_between(col, a.sub);
            if (res != col) std::memcpy(col, res, static_cast<std::size_t>(n) * sizeof(C));
        }
    }

    // Both passes a whole column at a time, out of place on unit strides:
    // A is the output array, as in run_groups().
    void run_columns(const C* in, C* out) const {
        const ColumnKernels& kc = *fourstep_column_kernels();
        const ColumnRoots& roots = column_roots_->value;
        const std::ptrdiff_t n1 = n1_, n2 = n2_, g1 = group1_, g2 = group2_;
        const std::ptrdiff_t near_count = std::ptrdiff_t{1} << qbits_, far_count = far_count_;
        // Streaming stores where A alone outgrows the cache, or several
        // threads share the work (as in run_groups(); 2^20 on 8 threads
        // 4.3-4.5 times one thread, with plain stores of X 4.1-4.2).  One
        // thread on 2^20 took 0.97 of its time with plain ones, on arrays
        // in the cache or not, and 2^19 0.87 on arrays in the cache; 2^21
        // and 2^22 took a fortieth longer from arrays not in the cache.
        const bool lined = reinterpret_cast<std::uintptr_t>(out) % kAlign == 0;
        const bool stream = lined && (hints::worth_streaming(static_cast<double>(n1 * n2) * sizeof(C)) || stream_shared_);
        for_column_groups(n1, g1, [&](const ColumnArea& a, std::ptrdiff_t j0) {
            const std::ptrdiff_t pitch = column_pitch(n2);
            kc.gather(in + j0, n1, static_cast<int>(g1), n2, a.cols, pitch, ahead_);
            // Every column's transform first, then all their stores: the
            // transforms took a third longer between the stores and the
            // requests of the next group's rows (2^20 3% slower).
            transform_columns(sub2_, a, g1, n2);
            // The next group's rows, a share with each column, as the
            // columns done free the cache.
            RowsAhead next;
            if (ahead_ > 0 && j0 + g1 < n1) {
                next.data = in + j0 + g1;
                next.row_stride = n1;
                next.b = static_cast<int>(g1);
            }
            for (std::ptrdiff_t c = 0; c < g1; ++c) {
                const std::ptrdiff_t j = j0 + c;
                next.first = n2 * c / g1;
                next.last = n2 * (c + 1) / g1;
                kc.twiddle_row(a.cols + c * pitch, roots.near.data() + j * near_count, roots.far.data() + j * far_count,
                               qbits_, n2, dir_, out + j * n2, stream, next);
            }
        });
        for_column_groups(n2, g2, [&](const ColumnArea& a, std::ptrdiff_t k0) {
            const std::ptrdiff_t pitch = column_pitch(n1);
            kc.gather(out + k0, n2, static_cast<int>(g2), n1, a.cols, pitch, ahead_);
            transform_columns(sub1_, a, g2, n1);
            const bool more = ahead_ > 0 && k0 + g2 < n2;
            kc.scatter(a.cols, pitch, static_cast<int>(g2), n1, out + k0, n2, stream, more ? out + k0 + g2 : nullptr,
                       static_cast<int>(g2));
        });
    }

    long long n1_, n2_;
    int dir_, threads_;
    int lanes_;  // columns a block: 4 or 8
    const Engine& sub1_;
    const Engine& sub2_;
    const SharedRoots::Entry* shared_;
    InPlaceMap map_;
    SplitRoots split_;
    int qbits_;
    long long far_count_;
    std::size_t sub_elems_;
    std::ptrdiff_t longest_;
    int blocks_;
    std::ptrdiff_t ahead_;
    bool stream_rows_, stream_shared_, stream_out_;
    bool columns_ = false;                 // whole columns (run_columns)
    long long group1_ = 0, group2_ = 0;    // columns a group in pass 1 and 2
    std::size_t columns_bytes_ = 0;        // a group's columns in a thread's area
    std::size_t column_bytes_ = 0;         // a thread's area for them: the columns, then the sub-engines' scratch
    const SharedColumnRoots::Entry* column_roots_ = nullptr;
    std::size_t block_bytes_, sub_bytes_, near_bytes_, far_bytes_, stage_bytes_, apart_bytes_, worker_bytes_;
};

}  // namespace

// The sub-engines run on the blocks too, through the V8 slot of the kernel
// tables, which the same build fills.
bool fourstep_eight_lanes(long long n1, long long n2) {
    return cpu_has_avx512vl() && n1 % 8 == 0 && n2 % 8 == 0 && kernels<V8>().gather_group != nullptr;
}

bool fourstep_whole_columns(long long n1, long long n2) {
    return fourstep_eight_lanes(n1, n2) && fourstep_column_kernels() && n1 <= kColumnsUpTo &&
           n1 % kMinColumnGroup == 0 && n2 % kMinColumnGroup == 0;
}

bool fourstep_solves(const Recipe& r, long long n) {
    if (r.name != "fourstep" || r.params.size() != 2 || r.children.size() != 2 || r.params[0] != n) return false;
    const long long n1 = r.params[1];
    if (n1 < 4 || n1 % 4 != 0 || n % n1 != 0) return false;
    const long long n2 = n / n1;
    // n2 <= n1 keeps the in-place map within two turns of the input's
    // columns; the sub-transforms are Stockham chains or whole codelet
    // transforms, which run on blocks of lanes without recursion.
    auto lane_kind = [](const Recipe& c) { return c.name == "stockham" || c.name == "twopass" || c.name == "codelet"; };
    return n2 >= 4 && n2 % 4 == 0 && n2 <= n1 && lane_kind(r.children[0]) && lane_kind(r.children[1]) &&
           recipe_solves(r.children[0], n1) && recipe_solves(r.children[1], n2);
}

Step* make_fourstep_step(const Recipe& r, int dir, const Engine& sub1, const Engine& sub2, int threads) {
    const long long n = r.params[0], n1 = r.params[1];
    char key[48];
    std::snprintf(key, sizeof key, "fourstep/%lld", n);
    auto t = SharedRoots::acquire(String(key), [&](MiddleRoots& m) { build_middle_roots(m, n); });
    // Quarters where the eighths exist, as wisdom of earlier versions
    // names them, keep the blocks of eight columns: as single transforms
    // they took a fifth longer there (2^20), slower than before.
    auto quarters_for_eighths = [](const Recipe& c) {
        return c.name == "twopass" && two_pass_sections(c) == 4 && eighths_preferred(c.params[0]);
    };
    const bool whole = fourstep_whole_columns(n1, n / n1) && !quarters_for_eighths(r.children[0]) &&
                       !quarters_for_eighths(r.children[1]);
    return make_object<FourStepStep>(n, n1, dir, sub1, sub2, threads, t, whole);
}

}  // namespace vrk::cx
