// Column blocks shared out between the processes of one node.
#include "mpi/column_board.h"

#include <sched.h>

#include <atomic>

namespace vrk::mpi {

namespace {

// Hands out column blocks among processes through 64-bit counters in shared windows, wrapped in
// atomic references wherever they are touched. Opening maps every process's counters and clears
// the caller's own; claiming then yields block numbers, and a done flag per block tells waiters
// that its data can be read.
std::atomic_ref<std::int64_t> counter(std::int64_t* at) { return std::atomic_ref<std::int64_t>(*at); }

i64 blocks_of(const ColumnBoard& b, int q) { return b.first[q + 1] - b.first[q]; }

}  // namespace

bool open_column_board(ColumnBoard& b, MPI_Comm comm, const Vector<i64>& first) {
    b = ColumnBoard{};
    MPI_Comm_size(comm, &b.procs);
    MPI_Comm_rank(comm, &b.me);
    b.first = first;
    // The claim count alone on a cache line (every process takes from it),
    // then the flags.
    // The claim count alone on a cache line (every process takes from it),
    // then the flags.
    const i64 mine = blocks_of(b, b.me);
    const std::size_t bytes = kCacheLine + sizeof(std::int64_t) * static_cast<std::size_t>(mine);
    if (!allocate_window(comm, bytes, b.window)) return false;
    const auto n = static_cast<std::size_t>(b.procs);
    b.claimed.resize(n);
    b.done.resize(n);
    // The last entry of first is the total number of blocks.
    b.owner.resize(static_cast<std::size_t>(first[n]));
    for (int q = 0; q < b.procs; ++q) {
        char* base = b.window.base[static_cast<std::size_t>(q)];
        b.claimed[q] = reinterpret_cast<std::int64_t*>(base);
        b.done[q] = reinterpret_cast<std::int64_t*>(base + kCacheLine);
        for (i64 j = first[q]; j < first[q + 1]; ++j) b.owner[j] = q;
    }
    clear_board(b);
    return true;
}

void close_column_board(ColumnBoard& b) {
    // Must precede the reset, which drops the window's record.
    free_window(b.window);
    b = ColumnBoard{};
}

void clear_board(ColumnBoard& b) {
    counter(b.claimed[b.me]).store(0, std::memory_order_relaxed);
    for (i64 l = 0; l < blocks_of(b, b.me); ++l) counter(b.done[b.me] + l).store(0, std::memory_order_relaxed);
    b.cursor = 0;
}

i64 claim_block(ColumnBoard& b) {
    for (; b.cursor < b.procs; ++b.cursor) {
        // Starts at this process and wraps round: with 4 processes, process 2 tries 2, 3, 0, 1.
        const int q = (b.me + b.cursor) % b.procs;
        const i64 total = blocks_of(b, q);
        // Looking first spares the shared cache line a write once the blocks are gone.
        if (counter(b.claimed[q]).load(std::memory_order_relaxed) >= total) continue;
        // Racing claimers can push the count past total, so l is checked again. With first = {0,
        // 3, 5}, l = 1 from process 1 gives block 4.
        const i64 l = counter(b.claimed[q]).fetch_add(1, std::memory_order_relaxed);
        if (l < total) return b.first[q] + l;
    }
    // The cursor stays at procs, so later calls also return -1 until clear_board.
    return -1;
}

void mark_done(const ColumnBoard& b, i64 block) {
    const int q = b.owner[block];
    // Release pairs with the acquire in is_done: whoever sees the flag also sees the writes made
    // before it.
    counter(b.done[q] + (block - b.first[q])).store(1, std::memory_order_release);
}

bool is_done(const ColumnBoard& b, i64 block) {
    const int q = b.owner[block];
    return counter(b.done[q] + (block - b.first[q])).load(std::memory_order_acquire) != 0;
}

void pause_waiting(int& spins) {
    // Yields on every 64th call; the caller keeps the count.
    if (++spins % 64 == 0) sched_yield();
}

}  // namespace vrk::mpi
