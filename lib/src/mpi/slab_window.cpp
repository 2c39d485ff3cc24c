// Slab transforms fused with their exchanges through the shared windows.
#include "mpi/slab_window.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "mpi/mpi_plan.h"
#include "mpi/stream_copy.h"

#if defined(__SSE__) && !defined(VREK_PORTABLE_KERNELS)
#include <xmmintrin.h>
#define VREK_PREFETCH(p) _mm_prefetch((p), _MM_HINT_T0)
#else
#define VREK_PREFETCH(p) ((void)(p))
#endif

namespace vrk::mpi {

namespace {

constexpr int kLocalFlags = VREK_MEASURE | VREK_USE_WISDOM;
// A tile of columns is at most about a core's share of the L3, and whole
// n0 x n2 blocks of the window (one long run) while they fit; a plane is
// transformed in the buffer, which must then fit a share of the L3 too.
// Tiles that go back into their block for the owners to pull were once
// narrower (an eighth of a row, so that their transform stayed in the
// core's L2), but with the buffer padded and every tile streamed out,
// whole rows measured 2-19% faster (256^3 on 8 processes, six rounds).
constexpr i64 kColumnTileBytes = i64{1} << 20;
constexpr i64 kPlaneBytes = i64{8} << 20;
// Runs asked for ahead of the one being copied, where runs are short.
constexpr i64 kRunsAhead = 8;
constexpr i64 kElem = sizeof(vrek_complex);

bool fits(i64 v) { return v >= 0 && v <= INT_MAX; }

void copy(vrek_complex* dst, const vrek_complex* src, i64 elems, bool stream) {
    const auto bytes = static_cast<std::size_t>(kElem * elems);
    if (stream)
        stream_copy(dst, src, bytes);
    else
        std::memcpy(dst, src, bytes);
}

void ask_for(const vrek_complex* run, i64 elems) {
    const char* at = reinterpret_cast<const char*>(run);
    for (i64 b = 0; b < kElem * elems; b += 64) VREK_PREFETCH(at + b);
}

// Copies run r of `count` (elems each, from at(r)) to dst(r), asking for
// the runs a few ahead early: the hardware does not follow runs this short
// that lie far apart.
template <class From, class To>
void copy_runs(i64 count, i64 elems, From at, To dst, bool stream) {
    for (i64 r = 0; r < std::min(kRunsAhead, count); ++r) ask_for(at(r), elems);
    for (i64 r = 0; r < count; ++r) {
        if (r + kRunsAhead < count) ask_for(at(r + kRunsAhead), elems);
        copy(dst(r), at(r), elems, stream);
    }
}

i64 plane_size(const SlabWindow& s) { return s.n[1] * s.n[2]; }

// Rows of `width` elements lie this far apart in the buffer.  The columns
// of rows a multiple of 256 bytes long fall into a few sets of the L1
// cache and evict each other as they are transformed; a pad spreads them
// (the 256-point columns of a 256 x 256 plane: 54 -> 65 GFLOP/s).
constexpr i64 kTilePad = 8;
i64 tile_pitch(i64 width) { return width % 16 == 0 ? width + kTilePad : width; }

i64 my_planes(const SlabWindow& s) { return s.planes[s.me + 1] - s.planes[s.me]; }
i64 my_lines(const SlabWindow& s) { return s.lines[s.me + 1] - s.lines[s.me]; }
bool streams(const SlabWindow& s) {
    return worth_streaming(static_cast<std::size_t>(kElem * my_planes(s) * plane_size(s)));
}

// Pass 1: each plane of this process is transformed into the buffer, its
// rows (dim 2) on the way in, which reads long runs that the processor
// fetches ahead of the arithmetic, then its columns (dim 1) there; it
// leaves row by row for the blocks of dim 1, starting with this process's
// own so that not all write one window at once.
void transform_and_push(const SlabWindow& s, const vrek_complex* in, PhaseTimes& t) {
    const i64 plane = plane_size(s), n1 = s.n[1], n2 = s.n[2];
    const bool stream = streams(s);
    const int rows = static_cast<int>(n1), row_length = static_cast<int>(n2);
    const int pitch = static_cast<int>(tile_pitch(n2));
    for (i64 p = 0; p < my_planes(s); ++p) {
        {
            Timer timer(t.local);
            auto* source = const_cast<vrek_complex*>(in + p * plane);  // only read: out of place
            vreknd(s.row, rows, source, 1, row_length, s.tile, 1, pitch);
            vreknd(s.plane_column, row_length, s.tile, pitch, 1, s.tile, pitch, 1);
        }
        Timer timer(t.exchange);
        const i64 i = s.planes[s.me] + p;
        for (i64 k = 0; k < n1; ++k) {
            const i64 j = (s.lines[s.me] + k) % n1;
            copy(s.blocks[j] + i * n2, s.tile + j * pitch, n2, stream);
        }
    }
    stream_fence();
}

// Natural output: this process's rows of block j, which are one run, to
// its output.
void pull_block(const SlabWindow& s, i64 j, vrek_complex* out) {
    const i64 n2 = s.n[2], plane = plane_size(s), count = my_planes(s);
    const bool stream = streams(s);
    const vrek_complex* rows = s.blocks[j] + s.planes[s.me] * n2;
    for (i64 p = 0; p < count; ++p) copy(out + p * plane + j * n2, rows + p * n2, n2, stream);
}

// Pulls from every block reported done that it has not pulled yet,
// starting with this process's own window, so that not all processes read
// one window at once.
void pull_done(SlabWindow& s, vrek_complex* out) {
    for (int k = 0; k < s.procs && s.unpulled > 0; ++k) {
        const int q = (s.me + k) % s.procs;
        for (i64 j = s.lines[q]; j < s.lines[q + 1]; ++j) {
            if (s.pulled[j] || !is_done(s.board, j)) continue;
            pull_block(s, j, out);
            s.pulled[j] = 1;
            --s.unpulled;
        }
    }
}

// Where pass 2 stores a tile: rows i of its columns lie `stride` apart
// from `at`, or, with `rows`, at rows[i] + offset.  When the array is
// large enough, the tile is transformed in place and then streamed there:
// a transform storing far apart in memory itself waits for each line it
// writes, and natural output's blocks are then read by every process
// faster from memory than out of another core's cache.
struct TileDestination {
    vrek_complex* at;
    i64 stride;
    bool stream;
    vrek_complex* const* rows = nullptr;
    i64 offset = 0;

    vrek_complex* row(i64 i) const { return rows ? rows[i] + offset : at + i * stride; }
};

// Pass 2, one block: its columns of dim 0 through tiles of n0 x width,
// each copied out of the block, transformed and stored to `to`.
void transform_block(const SlabWindow& s, const vrek_complex* block, const TileDestination& to, PhaseTimes& t) {
    const i64 n0 = s.n[0], n2 = s.n[2];
    for (i64 k0 = 0; k0 < n2; k0 += s.tile_width) {
        const i64 width = std::min(s.tile_width, n2 - k0), pitch = tile_pitch(width);
        auto in_tile = [&](i64 i) { return s.tile + i * pitch; };
        auto in_block = [&](i64 i) { return block + i * n2 + k0; };
        {
            Timer timer(t.copies);
            if (width == n2 && pitch == width)
                copy(s.tile, block, n0 * n2, false);
            else
                copy_runs(n0, width, in_block, in_tile, false);
        }
        const int w = static_cast<int>(width), wp = static_cast<int>(pitch);
        if (!to.stream && !to.rows) {
            Timer timer(t.local);
            vreknd(s.column, w, s.tile, wp, 1, to.at + k0, static_cast<int>(to.stride), 1);
            continue;
        }
        {
            Timer timer(t.local);
            vreknd(s.column, w, s.tile, wp, 1, s.tile, wp, 1);
        }
        Timer timer(t.copies);
        for (i64 i = 0; i < n0; ++i) copy(to.row(i) + k0, in_tile(i), width, to.stream);
    }
}

// Transposed output: block j of this process's lines, done by a peer and
// left in place, to the output.
void take_block(const SlabWindow& s, i64 j, vrek_complex* out) {
    const i64 n0 = s.n[0], n2 = s.n[2], lines = my_lines(s), l = j - s.lines[s.me];
    const bool stream = streams(s);
    for (i64 i = 0; i < n0; ++i) copy(out + (i * lines + l) * n2, s.blocks[j] + i * n2, n2, stream);
}

// With the outputs in shared buffers, every block goes straight to the
// outputs it belongs in, whoever transforms it.
TileDestination in_peers_output(const SlabWindow& s, i64 j, bool stream) {
    if (!s.transposed) return {nullptr, 0, stream, s.out_rows.data(), j * s.n[2]};
    const auto q = static_cast<std::size_t>(s.board.owner[j]);
    const i64 lines = s.lines[q + 1] - s.lines[q];
    return {s.peer_out.at[q] + (j - s.lines[q]) * s.n[2], lines * s.n[2], stream};
}

// Pass 2: blocks claimed one at a time.  A block of this process's own
// lines goes straight to its output with transposed output; any other is
// transformed back in place and reported done, for the pulls (natural
// output, done between blocks while this process is at it) or for the
// process whose lines it holds (transposed output, which takes it last).
// With the outputs in shared buffers nothing is flagged, pulled or taken.
void transform_claimed_columns(SlabWindow& s, vrek_complex* out, PhaseTimes& t) {
    const i64 n2 = s.n[2], lines = my_lines(s);
    const bool stream = streams(s);
    while (s.direct) {
        i64 j;
        {
            Timer timer(t.exchange);
            j = claim_block(s.board);
        }
        if (j < 0) {
            stream_fence();
            return;
        }
        transform_block(s, s.blocks[j], in_peers_output(s, j, stream), t);
    }
    for (;;) {
        i64 j;
        {
            Timer timer(t.exchange);
            j = claim_block(s.board);
        }
        if (j < 0) break;
        vrek_complex* block = s.blocks[j];
        const i64 l = j - s.lines[s.me];
        if (s.transposed && l >= 0 && l < lines) {
            transform_block(s, block, {out + l * n2, lines * n2, stream}, t);
            s.pulled[j] = 1;
            continue;
        }
        transform_block(s, block, {block, n2, stream}, t);
        stream_fence();  // the block is whole for its readers
        mark_done(s.board, j);
        if (s.transposed) continue;
        Timer timer(t.exchange);
        pull_done(s, out);
    }
    Timer timer(t.exchange);
    int spins = 0;
    if (s.transposed) {
        // What the peers took of this process's lines.
        for (i64 j = s.lines[s.me]; j < s.lines[s.me + 1]; ++j) {
            if (s.pulled[j]) continue;
            while (!is_done(s.board, j)) pause_waiting(spins);
            take_block(s, j, out);
        }
    }
    while (s.unpulled > 0) {
        pull_done(s, out);
        pause_waiting(spins);
    }
    stream_fence();
}

void sync(const SlabWindow& s, const SharedWork& w, PhaseTimes& t) {
    Timer timer(t.exchange);
    sync_shared_work(w, s.comm);
}

i64 tile_width_for(i64 n0, i64 n2) {
    i64 c = std::max<i64>(1, kColumnTileBytes / (kElem * n0));
    if (c > 8) c -= c % 8;  // whole cache lines and vector groups per run
    return std::min(c, n2);
}

}  // namespace

void make_slab_window(SlabWindow& s, MPI_Comm comm, const SharedWork& w, const Vector<int>& node_rank,
                      const i64 n[3], int dir, int flags, bool transposed) {
    s = SlabWindow{};
    s.comm = comm;
    MPI_Comm_size(comm, &s.procs);
    MPI_Comm_rank(comm, &s.me);
    s.transposed = transposed;
    for (int d = 0; d < 3; ++d) s.n[d] = n[d];
    const i64 plane = n[1] * n[2];
    s.planes.resize(static_cast<std::size_t>(s.procs) + 1);
    s.lines.resize(static_cast<std::size_t>(s.procs) + 1);
    for (int q = 0; q <= s.procs; ++q) {
        s.planes[q] = n[0] * q / s.procs;  // as split() gives them
        s.lines[q] = n[1] * q / s.procs;
    }
    s.tile_width = tile_width_for(n[0], n[2]);
    int ok = static_cast<int>(node_rank.size()) == s.procs && s.procs > 1 && plane * kElem <= kPlaneBytes &&
             fits(plane) && fits(n[0] * tile_pitch(s.tile_width));
    if (ok) {
        s.blocks.resize(static_cast<std::size_t>(n[1]));
        for (int q = 0; q < s.procs; ++q)
            for (i64 j = s.lines[q]; j < s.lines[q + 1]; ++j)
                s.blocks[j] = w.base[static_cast<std::size_t>(node_rank[q])] + (j - s.lines[q]) * n[0] * n[2];
        auto line_plan = [&](i64 length) {
            const int dims[1] = {static_cast<int>(length)};
            return vreknd_create_plan(1, dims, dir, flags & kLocalFlags);
        };
        s.row = line_plan(n[2]);
        s.plane_column = line_plan(n[1]);
        s.column = line_plan(n[0]);
        const i64 tile = std::max(n[1] * tile_pitch(n[2]), n[0] * tile_pitch(s.tile_width));
        s.tile = static_cast<vrek_complex*>(vrek_malloc(static_cast<std::size_t>(kElem * tile)));
        ok = s.row && s.plane_column && s.column;
    }
    MPI_Allreduce(MPI_IN_PLACE, &ok, 1, MPI_INT, MPI_LAND, comm);
    ok = ok && open_column_board(s.board, comm, s.lines);
    if (ok) {
        s.pulled.assign(static_cast<std::size_t>(n[1]), 0);
        s.out_rows.assign(static_cast<std::size_t>(n[0]), nullptr);
    }
    if (!ok) {
        destroy_slab_window(s);
        return;
    }
    s.active = true;
}

void destroy_slab_window(SlabWindow& s) {
    for (vreknd_plan q : {s.row, s.plane_column, s.column})
        if (q) vreknd_destroy_plan(q);
    if (s.tile) vrek_free(s.tile);
    close_column_board(s.board);
    s = SlabWindow{};
}

void run_slab_window(SlabWindow& s, const SharedWork& w, const vrek_complex* in, vrek_complex* out,
                     PhaseTimes& times) {
    const i64 out_elems = s.transposed ? s.n[0] * my_lines(s) * s.n[2] : my_planes(s) * plane_size(s);
    {
        Timer timer(times.exchange);
        s.direct = peer_buffers(s.comm, out, static_cast<std::size_t>(kElem * out_elems), s.peer_out);
    }
    if (s.direct && !s.transposed) {
        for (int q = 0; q < s.procs; ++q)
            for (i64 i = s.planes[q]; i < s.planes[q + 1]; ++i)
                s.out_rows[static_cast<std::size_t>(i)] = s.peer_out.at[q] + (i - s.planes[q]) * plane_size(s);
    }
    clear_board(s.board);  // no peer looks at it before the next sync
    std::fill(s.pulled.begin(), s.pulled.end(), 0);
    s.unpulled = !s.transposed && !s.direct && my_planes(s) > 0 ? s.n[1] : 0;
    transform_and_push(s, in, times);
    sync(s, w, times);  // every row in its block, every input read
    transform_claimed_columns(s, out, times);
    if (s.direct) MPI_Win_sync(s.peer_out.win);
    sync(s, w, times);  // every block read: they may be written again
    if (s.direct) MPI_Win_sync(s.peer_out.win);
}

}  // namespace vrk::mpi
