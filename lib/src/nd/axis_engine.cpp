#include "nd/axis_engine.h"

#include <algorithm>
#include <climits>

#include "complex/complex_plan.h"
#include "nd/column_fft.h"
#include "nd/tile_copy.h"
#include "scratch_cache.h"
#include "threads.h"

namespace vrk::nd {

namespace {

constexpr std::int64_t kMaxGroup = 16;
// Elements of one gather buffer we aim for: a group stays within L2.
constexpr std::int64_t kGroupElems = 16384;

bool fits_int(std::int64_t v) { return v >= INT_MIN && v <= INT_MAX; }

std::int64_t magnitude(std::int64_t v) { return v < 0 ? -v : v; }

// Orders the dimensions outermost (largest input step) first and merges
// neighbours that form one evenly spaced run, so that the innermost
// dimension is as long as possible.
LineSet normalised(const LineSet& in) {
    LineSet ls = in;
    auto outer_of = [](const LineDim& a, const LineDim& b) {
        if (magnitude(a.istep) != magnitude(b.istep)) return magnitude(a.istep) > magnitude(b.istep);
        return magnitude(a.ostep) > magnitude(b.ostep);
    };
    // A stable insertion sort: a handful of dimensions, and no allocation.
    for (int r = 1; r < ls.ndims; ++r) {
        const LineDim d = ls.dim[r];
        int k = r;
        for (; k > 0 && outer_of(d, ls.dim[k - 1]); --k) ls.dim[k] = ls.dim[k - 1];
        ls.dim[k] = d;
    }
    int w = 0;
    for (int r = 0; r < ls.ndims; ++r) {
        LineDim d = ls.dim[r];
        if (w > 0) {
            LineDim& o = ls.dim[w - 1];
            std::int64_t is, os;
            if (!__builtin_mul_overflow(d.istep, d.count, &is) && !__builtin_mul_overflow(d.ostep, d.count, &os) &&
                o.istep == is && o.ostep == os) {
                o.count *= d.count;
                o.istep = d.istep;
                o.ostep = d.ostep;
                continue;
            }
        }
        ls.dim[w++] = d;
    }
    ls.ndims = w;
    return ls;
}

// Walks the first `ndims` dimensions of a line set, last fastest, keeping
// the input and output offsets of the current line.
struct Cursor {
    const LineDim* dim;
    int ndims;
    std::int64_t idx[kMaxLineDims] = {};
    std::int64_t ioff = 0;
    std::int64_t ooff = 0;

    Cursor(const LineSet& ls, int nd) : dim(ls.dim), ndims(nd) {}

    // Moves to line number `line` (counted last dimension fastest).
    void seek(std::int64_t line) {
        ioff = ooff = 0;
        for (int k = ndims - 1; k >= 0; --k) {
            idx[k] = line % dim[k].count;
            line /= dim[k].count;
            ioff += idx[k] * dim[k].istep;
            ooff += idx[k] * dim[k].ostep;
        }
    }

    // Advances to the next line; false after the last one.
    bool next() {
        for (int k = ndims - 1; k >= 0; --k) {
            if (++idx[k] < dim[k].count) {
                ioff += dim[k].istep;
                ooff += dim[k].ostep;
                return true;
            }
            ioff -= (dim[k].count - 1) * dim[k].istep;
            ooff -= (dim[k].count - 1) * dim[k].ostep;
            idx[k] = 0;
        }
        return false;
    }
};

// Spacing of evenly spaced offsets usable as a distance, or 0 if none.
std::int64_t even_spacing(const std::int64_t* off, std::int64_t count, std::int64_t lone) {
    if (count == 1) return lone;
    std::int64_t d = off[1] - off[0];
    if (d == 0 || !fits_int(d)) return 0;
    for (std::int64_t b = 2; b < count; ++b)
        if (off[b] - off[b - 1] != d) return 0;
    return d;
}

// Lines the plan takes where they lie: contiguous ones and, unless every
// strided line must be gathered, strided ones the plan's interface can
// address.  The one-dimensional plan reads neighbouring strided lines
// together into its own aligned blocks, which measured as fast as or
// faster than gathering them here first, whatever the stride.
bool direct_lines(const AxisStep& axis, unsigned options) {
    if (axis.istride == 1 && axis.ostride == 1) return true;
    if (options & kForceBuffered) return false;
    return fits_int(axis.istride) && fits_int(axis.ostride) && axis.istride != 0 && axis.ostride != 0;
}

// Lines handed to the plan in one call are split among threads in blocks
// of this many, counted from the start of the run: a multiple of every
// lane block, so that each line takes the path of a serial call.
constexpr std::int64_t kLineBlock = 8;

// Neighbouring strided lines (columns) may go through the plan in tiles:
// lines copied row by row into a buffer where each line is contiguous,
// transformed there by the plan's contiguous path (a codelet, or one
// vectorised transform at a time, several times faster than its strided
// path) and copied back.
constexpr std::int64_t kTileLines = 16;
// Lines spanning at least this many bytes go through tiles of kTileLines
// lines of up to kMaxTileBytes: besides the faster path they gain a few
// cache lines per row instead of one and far fewer pages per tile.  Shorter
// ones do where a codelet serves them and the tile stays within half of a
// core's L2; otherwise the plan's strided path on data that stays in the
// caches measured as fast.
constexpr std::int64_t kTileSpanBytes = std::int64_t{8} << 20;
constexpr std::int64_t kMaxTileBytes = std::int64_t{4} << 20;
constexpr std::int64_t kCodeletTileBytes = std::int64_t{256} << 10;

bool has_codelet(vrek_plan plan) { return cx::complex_plan_of(plan)->engine->whole != nullptr; }

// Columns of 256 points go through no tiles where the column kernel runs
// (column_fft.h): the column pass of 256 x 256 took a quarter less time, the
// whole transform a sixth, than through tiles of 32 lines for its codelet,
// whose copies into and out of the tiles cost more than the transforms.  A
// last few columns still go through a tile.
enum class Tiles { none, for_codelet, far_apart, columns };

struct TilePlan {
    Tiles kind = Tiles::none;
    std::int64_t lines = 0;  // per tile
};

// Tiles of a codelet's lines whose rows lie a multiple of 4 KB apart or
// more take twice the lines, while the tile stays within the limit: such
// rows share their cache sets, and each visit of a row then moves eight
// cache lines instead of four.  256 x 256 took a quarter less time, 512 x
// 512 and 32 x 32 x 32 a fifth; 64 x 64 and 128 x 128, whose rows lie
// closer, were faster with 16 lines.
constexpr std::int64_t kSharedSetBytes = 4096;
constexpr std::int64_t kWideTileLines = 2 * kTileLines;

std::int64_t codelet_tile_lines(std::int64_t line_bytes, std::int64_t stride_bytes) {
    return stride_bytes >= kSharedSetBytes && line_bytes * kWideTileLines <= kCodeletTileBytes ? kWideTileLines
                                                                                               : kTileLines;
}

TilePlan tiles_for(const AxisStep& axis, std::int64_t count, std::int64_t idist, std::int64_t odist) {
    if (idist != 1 || odist != 1 || axis.istride == 1 || axis.ostride == 1 || count < 2) return {};
    const std::int64_t stride = std::max(magnitude(axis.istride), magnitude(axis.ostride));
    const std::int64_t bytes = axis.n * static_cast<std::int64_t>(sizeof(vrek_complex));
    if (count >= kTileLines && bytes * stride >= kTileSpanBytes && bytes * kTileLines <= kMaxTileBytes)
        return {Tiles::far_apart, kTileLines};
    if (count >= kColumnLanes && have_column_fft(axis.n) && !(axis.plan->flags & VREK_NO_BATCHING))
        return {Tiles::columns, kMaxColumns};
    if (bytes * kTileLines <= kCodeletTileBytes && has_codelet(axis.plan))
        return {Tiles::for_codelet, codelet_tile_lines(bytes, stride * static_cast<std::int64_t>(sizeof(vrek_complex)))};
    return {};
}

// Elements between the lines of a tile: a cache line more than the line, so
// that the lines the copy writes together do not fall into one cache set
// (lines of 4 KB would).
std::int64_t line_pitch(std::int64_t n) { return n + 4; }

// Rows a tile's copies request ahead when its lines lie far apart: such
// rows defeat the hardware prefetchers, and each would wait on memory and
// a page walk in turn.
constexpr std::int64_t kPrefetchRows = 16;

inline void prefetch_row(const vrek_complex* row, std::int64_t g, bool for_write) {
    const char* p = reinterpret_cast<const char*>(row);
    const std::int64_t bytes = g * static_cast<std::int64_t>(sizeof(vrek_complex));
    for (std::int64_t b = 0; b < bytes; b += 64) {
        if (for_write)
            __builtin_prefetch(p + b, 1, 3);
        else
            __builtin_prefetch(p + b, 0, 3);
    }
}

// Lines [0, g) of neighbouring lines from in to out, g <= MaxLines,
// through a tile of MaxLines * line_pitch(n) elements; rows are
// requested `ahead` rows early (0: not at all).  Lines within the caches
// (no rows requested) are copied by the AVX2 forms where the processor has
// them; lines far apart one row at a time, which measured faster there.
// The bound is a constant so that the copies' loops over the lines unroll:
// as a variable, 1024 x 1024 on 8 threads took half as long again.  Inlined
// into each caller: called out of line, 256 x 256 x 256 took 4% longer.
template <std::int64_t MaxLines>
[[gnu::always_inline]] inline void run_tile(const AxisStep& axis, const vrek_complex* in, vrek_complex* out,
                                            std::int64_t g, vrek_complex* tile, std::int64_t ahead) {
    if (g > MaxLines) __builtin_unreachable();
    const std::int64_t n = axis.n, pitch = line_pitch(n);
    const bool vector = ahead == 0 && have_avx2_tiles();
    const std::int64_t early = ahead > 0 ? n - ahead : 0;  // rows with a row `ahead` further on
    if (vector) {
        copy_into_tile_avx2(in, axis.istride, tile, pitch, n, g);
    } else {
        for (std::int64_t k = 0; k < n; ++k) {
            if (k < early) prefetch_row(in + (k + ahead) * axis.istride, g, false);
            const vrek_complex* s = in + k * axis.istride;
            for (std::int64_t b = 0; b < g; ++b) tile[b * pitch + k] = s[b];
        }
    }
    vrek(axis.plan, static_cast<int>(g), tile, 1, static_cast<int>(pitch), tile, 1, static_cast<int>(pitch));
    if (vector) {
        copy_from_tile_avx2(out, axis.ostride, tile, pitch, n, g);
    } else {
        for (std::int64_t k = 0; k < n; ++k) {
            if (k < early) prefetch_row(out + (k + ahead) * axis.ostride, g, true);
            vrek_complex* d = out + k * axis.ostride;
            for (std::int64_t b = 0; b < g; ++b) d[b] = tile[b * pitch + k];
        }
    }
}

// Columns [0, g) of 256 points, g <= kMaxColumns, through the column kernel
// and the last few through a tile, with a buffer of column_fft_buffer_bytes()
// + kPageSlack bytes.
void run_columns(const AxisStep& axis, const vrek_complex* in, vrek_complex* out, std::int64_t g, void* buffer) {
    const std::int64_t lanes = g / kColumnLanes * kColumnLanes;
    if (lanes > 0)
        column_fft_256(in, axis.istride, out, axis.ostride, lanes, axis.plan->dir,
                       scratch::apart_in_page(buffer, in, out));
    if (lanes < g)
        run_tile<kWideTileLines>(axis, in + lanes, out + lanes, g - lanes, static_cast<vrek_complex*>(buffer), 0);
}

// Contiguous lines of a pass over more than this many bytes, each of 8 to
// 16 KB, are copied kCopiedLines at a time into a buffer within the cache
// before the plan reads them: the plan's first pass reads such a line in
// strides the hardware prefetchers do not follow, and from memory each
// transform waited on its own input.  Copied in order, the rows of a
// 1024 x 1024 array measured a fifth faster, the whole transform 7 to 10%.
// Shorter lines are asked for ahead by the plan itself; longer ones
// measured slower copied.
constexpr std::int64_t kCopiedPassBytes = std::int64_t{8} << 20;
constexpr std::int64_t kCopiedLineBytes = std::int64_t{8} << 10;
constexpr std::int64_t kMaxCopiedLineBytes = std::int64_t{16} << 10;
constexpr std::int64_t kCopiedLines = 4;

bool copies_input(const AxisStep& axis, std::int64_t lines) {
    const std::int64_t bytes = axis.n * static_cast<std::int64_t>(sizeof(vrek_complex));
    return axis.istride == 1 && bytes >= kCopiedLineBytes && bytes <= kMaxCopiedLineBytes &&
           lines * bytes > kCopiedPassBytes;
}

// h lines from in (idist apart) to out through buf, kCopiedLines at a time.
void run_copied(const AxisStep& axis, std::int64_t h, const vrek_complex* in, std::int64_t idist, vrek_complex* out,
                int os, std::int64_t odist, vrek_complex* buf) {
    const std::int64_t n = axis.n;
    for (std::int64_t done = 0; done < h; done += kCopiedLines) {
        const std::int64_t g = std::min(kCopiedLines, h - done);
        for (std::int64_t b = 0; b < g; ++b) std::copy_n(in + (done + b) * idist, n, buf + b * n);
        vrek(axis.plan, static_cast<int>(g), buf, 1, static_cast<int>(n), out + done * odist, os,
             static_cast<int>(odist));
    }
}

// The plan runs on the lines where they lie, as many per call as the
// innermost line dimension holds.  The work is split in blocks of lines of
// one run (a run: the lines of one position of the outer dimensions).
void run_direct(const AxisStep& axis, const LineSet& ls, vrek_complex* in, vrek_complex* out, int threads) {
    const int is = static_cast<int>(axis.istride), os = static_cast<int>(axis.ostride);
    int outer = ls.ndims;
    std::int64_t count = 1, idist = axis.n, odist = axis.n;
    if (ls.ndims > 0) {
        const LineDim& inner = ls.dim[ls.ndims - 1];
        if (fits_int(inner.istep) && fits_int(inner.ostep) && inner.istep != 0) {
            outer = ls.ndims - 1;
            count = inner.count;
            idist = inner.istep;
            odist = inner.ostep;
        }
    }
    std::int64_t runs = 1;
    for (int k = 0; k < outer; ++k) runs *= ls.dim[k].count;
    const TilePlan tile = tiles_for(axis, count, idist, odist);
    const bool tiles = tile.kind != Tiles::none;
    const std::int64_t ahead = tile.kind == Tiles::far_apart ? kPrefetchRows : 0;
    const std::int64_t unit = tiles ? tile.lines : kLineBlock;
    const std::int64_t blocks = (count + unit - 1) / unit;
    const std::int64_t per_block = std::min(count, unit);
    const std::int64_t min_chunk = threads::min_chunk_for(static_cast<double>(per_block) * threads::transform_flops(axis.n));
    const bool copied = !tiles && copies_input(axis, runs * count);
    const bool columns = tile.kind == Tiles::columns;
    static_assert(kMaxColumns == kWideTileLines, "a last few columns go through a wide tile");
    std::size_t buffer_bytes = tiles  ? static_cast<std::size_t>(line_pitch(axis.n) * tile.lines) * sizeof(vrek_complex)
                             : copied ? static_cast<std::size_t>(kCopiedLines * axis.n) * sizeof(vrek_complex)
                                      : 0;
    if (columns)
        buffer_bytes =
            std::max(buffer_bytes, static_cast<std::size_t>(column_fft_buffer_bytes()) + scratch::kPageSlack);
    // Blocks of a run: lines [done, end) of the run at the cursor.
    auto split = [&](auto&& block) {
        threads::parallel_for(threads, runs * blocks, 1, min_chunk, [&](std::int64_t b, std::int64_t e, int) {
            scratch::WorkerScratch buf(nullptr, 0, buffer_bytes);
            Cursor c(ls, outer);
            for (std::int64_t item = b; item < e;) {
                const std::int64_t run = item / blocks, first = item % blocks;
                const std::int64_t last = std::min(blocks, first + (e - item));
                c.seek(run);
                block(c, first * unit, std::min(count, last * unit), buf);
                item += last - first;
            }
        });
    };
    // The column kernel's blocks apart from the others: in one loop with
    // them, the others compiled into slower code (1024 x 1024 3% slower).
    if (columns) {
        split([&](const Cursor& c, std::int64_t done, std::int64_t end, const scratch::WorkerScratch& buf) {
            for (; done < end; done += tile.lines)
                run_columns(axis, in + c.ioff + done, out + c.ooff + done, std::min(end - done, tile.lines),
                            buf.get());
        });
        return;
    }
    split([&](const Cursor& c, std::int64_t done, std::int64_t end, const scratch::WorkerScratch& buf) {
        while (done < end) {
            if (tiles) {
                const std::int64_t g = std::min(end - done, tile.lines);
                if (tile.lines > kTileLines)
                    run_tile<kWideTileLines>(axis, in + c.ioff + done, out + c.ooff + done, g, buf.as<vrek_complex>(),
                                             ahead);
                else
                    run_tile<kTileLines>(axis, in + c.ioff + done, out + c.ooff + done, g, buf.as<vrek_complex>(),
                                         ahead);
                done += g;
                continue;
            }
            const std::int64_t h = std::min<std::int64_t>(end - done, INT_MAX / kLineBlock * kLineBlock);
            if (copied) {
                run_copied(axis, h, in + c.ioff + done * idist, idist, out + c.ooff + done * odist, os, odist,
                           buf.as<vrek_complex>());
                done += h;
                continue;
            }
            vrek(axis.plan, static_cast<int>(h), in + c.ioff + done * idist, is, static_cast<int>(idist),
                 out + c.ooff + done * odist, os, static_cast<int>(odist));
            done += h;
        }
    });
}

// Strided lines: a group at a time, gathered into a, transformed into c and
// scattered back.  A side that is already contiguous and evenly spaced is
// used where it lies instead.  Threads take whole groups.
void run_groups(const AxisStep& axis, const LineSet& ls, vrek_complex* in, vrek_complex* out,
                vrek_complex* scratch, std::int64_t group, std::int64_t first_line, std::int64_t end_line) {
    const std::int64_t n = axis.n;
    const std::int64_t is = axis.istride, os = axis.ostride;
    vrek_complex* a = scratch;
    vrek_complex* c = scratch + group * n;
    std::int64_t ioff[kMaxGroup], ooff[kMaxGroup];

    Cursor cur(ls, ls.ndims);
    cur.seek(first_line);
    for (std::int64_t line = first_line; line < end_line;) {
        std::int64_t g = 0;
        do {
            ioff[g] = cur.ioff;
            ooff[g] = cur.ooff;
            ++g;
            ++line;
            cur.next();
        } while (line < end_line && g < group);

        // The buffers hold the group interleaved (element k of line b at
        // k * g + b), the layout the plan's batched path reads best.
        const std::int64_t id = is == 1 ? even_spacing(ioff, g, n) : 0;
        const std::int64_t od = os == 1 ? even_spacing(ooff, g, n) : 0;
        vrek_complex* src = a;
        int src_stride = static_cast<int>(g), src_dist = 1;
        if (id != 0) {
            src = in + ioff[0];
            src_stride = 1;
            src_dist = static_cast<int>(id);
        } else {
            for (std::int64_t k = 0; k < n; ++k) {
                const vrek_complex* s = in + k * is;
                vrek_complex* d = a + k * g;
                for (std::int64_t b = 0; b < g; ++b) d[b] = s[ioff[b]];
            }
        }
        vrek_complex* dst = c;
        int dst_stride = static_cast<int>(g), dst_dist = 1;
        if (od != 0) {
            dst = out + ooff[0];
            dst_stride = 1;
            dst_dist = static_cast<int>(od);
        }
        vrek(axis.plan, static_cast<int>(g), src, src_stride, src_dist, dst, dst_stride, dst_dist);
        if (od == 0) {
            for (std::int64_t k = 0; k < n; ++k) {
                vrek_complex* d = out + k * os;
                const vrek_complex* s = c + k * g;
                for (std::int64_t b = 0; b < g; ++b) d[ooff[b]] = s[b];
            }
        }
    }
}

void run_buffered(const AxisStep& axis, const LineSet& ls, vrek_complex* in, vrek_complex* out,
                  const AxisScratch& own, std::int64_t group, int threads) {
    group = std::clamp<std::int64_t>(group, 1, kMaxGroup);
    const std::int64_t lines = ls.lines();
    const std::int64_t groups = (lines + group - 1) / group;
    const std::size_t bytes = static_cast<std::size_t>(scratch_elems(axis.n, group)) * sizeof(vrek_complex);
    const std::int64_t min_chunk = threads::min_chunk_for(static_cast<double>(group) * threads::transform_flops(axis.n));
    threads::parallel_for(threads, groups, 1, min_chunk, [&](std::int64_t b, std::int64_t e, int) {
        scratch::WorkerScratch sc(own.p, static_cast<std::size_t>(own.elems) * sizeof(vrek_complex), bytes);
        run_groups(axis, ls, in, out, sc.as<vrek_complex>(), group, b * group, std::min(lines, e * group));
    });
}

}  // namespace

void LineSet::add(std::int64_t count, std::int64_t istep, std::int64_t ostep) {
    if (count == 1) return;
    if (ndims >= kMaxLineDims) vrek_die("vrek: too many line dimensions\n");
    dim[ndims++] = LineDim{count, istep, ostep};
}

std::int64_t LineSet::lines() const {
    std::int64_t total = 1;
    for (int k = 0; k < ndims; ++k) total *= dim[k].count;
    return total;
}

std::int64_t group_size(std::int64_t n, std::int64_t lines) {
    // At least four lines where lines are short enough: four neighbouring
    // interleaved lines fill a 64-byte cache line on every gathered element.
    const std::int64_t floor = n <= 65536 ? 4 : 1;
    const std::int64_t g = std::clamp<std::int64_t>(kGroupElems / n, floor, kMaxGroup);
    return std::max<std::int64_t>(1, std::min(g, lines));
}

std::int64_t scratch_elems(std::int64_t n, std::int64_t group) { return 2 * group * n; }

void run_axis(const AxisStep& axis, const LineSet& lines, vrek_complex* in, vrek_complex* out,
              const AxisScratch& own, std::int64_t group, unsigned options, int threads) {
    const LineSet ls = normalised(lines);
    if (direct_lines(axis, options))
        run_direct(axis, ls, in, out, threads);
    else
        run_buffered(axis, ls, in, out, own, group, threads);
}

void copy_points(const LineSet& lines, const vrek_complex* in, vrek_complex* out) {
    const LineSet ls = normalised(lines);
    Cursor c(ls, ls.ndims);
    do {
        out[c.ooff] = in[c.ioff];
    } while (c.next());
}

}  // namespace vrk::nd
