// Setting up and running the all-to-all redistributions.
#include "mpi/exchange.h"

#include <algorithm>
#include <climits>

#include "mpi/stream_copy.h"

namespace vrk::mpi {

namespace {

// Moves data from one distributed layout to another, either by messages or through windows shared
// within a node. setup_exchange must run first: it intersects this process's boxes with those of
// its peers, agrees on a message order and fills the counts that pack, all_to_all and unpack then
// share. After share_work, a non-empty node_rank marks the exchange as shared, and pull or push
// copies straight between a private array and the peers' windows, with no message buffer.
struct Directness {
    bool send, recv;
};

Directness directness(const Exchange& x, const int order[3]) {
    Directness r{true, true};
    // One block out of sequence is enough to make the whole side pack or unpack, because a single
    // buffer serves all peers in MPI_Alltoallv.
    for (const Box& b : x.send_blocks) r.send = r.send && contiguous_in(x.from, b, order);
    for (const Box& b : x.recv_blocks) r.recv = r.recv && contiguous_in(x.to, b, order);
    return r;
}

// Displacements: where each block starts in the layout (direct) or one
// after another in a packed buffer.
bool fill_counts(const Vector<Box>& blocks, const Layout& L, bool direct, Vector<int>& count, Vector<int>& displ) {
    count.assign(blocks.size(), 0);
    displ.assign(blocks.size(), 0);
    i64 running = 0;
    for (std::size_t j = 0; j < blocks.size(); ++j) {
        const i64 v = blocks[j].volume();
        // The corner of an empty intersection can lie outside the layout's box, so its offset
        // means nothing and 0 stands in for it.
        const i64 at = direct ? (v ? L.offset_of(blocks[j]) : 0) : running;
        // Counts and displacements are in elements, not bytes, and both must fit an int. The
        // 64-bit running total lets the test see the overflow before the narrowing casts.
        if (v > INT_MAX || at > INT_MAX) return false;
        count[j] = static_cast<int>(v);
        displ[j] = static_cast<int>(at);
        running += v;
    }
    return true;
}

}  // namespace

bool setup_exchange(Exchange& x, MPI_Comm comm, const Layout& from, const Layout& to, const Vector<Box>& peer_from,
                    const Vector<Box>& peer_to) {
    x.comm = comm;
    x.from = from;
    x.to = to;
    const std::size_t peers = peer_to.size();
    MPI_Comm_rank(comm, &x.me);
    x.send_blocks.resize(peers);
    x.recv_blocks.resize(peers);
    x.peer_from.resize(peers);
    x.peer_to.resize(peers);
    for (std::size_t j = 0; j < peers; ++j) {
        x.send_blocks[j] = intersect(from.box, peer_to[j]);
        x.recv_blocks[j] = intersect(peer_from[j], to.box);
        // Peers are taken to store their boxes in the same dimension orders as this process, so
        // their strides follow from the boxes alone.
        x.peer_from[j] = make_layout(peer_from[j], from.order);
        x.peer_to[j] = make_layout(peer_to[j], to.order);
    }

    // The message order that lets the most processes skip a copy.
    const int* candidates[2] = {to.order, from.order};
    int votes[2];
    for (int c = 0; c < 2; ++c) {
        const Directness d = directness(x, candidates[c]);
        votes[c] = static_cast<int>(d.send) + static_cast<int>(d.recv);
    }
    // Summing the votes gives every process the same totals and hence the same order, without
    // which sender and receiver would disagree on the element sequence. A tie goes to to.order.
    MPI_Allreduce(MPI_IN_PLACE, votes, 2, MPI_INT, MPI_SUM, comm);
    const int* order = votes[1] > votes[0] ? candidates[1] : candidates[0];
    for (int k = 0; k < 3; ++k) x.order[k] = order[k];
    // The flags stay local: one process may send in place while another packs, since both produce
    // the same sequence.
    const Directness d = directness(x, x.order);
    x.direct_send = d.send;
    x.direct_recv = d.recv;
    return fill_counts(x.send_blocks, from, d.send, x.send_count, x.send_displ) &&
           fill_counts(x.recv_blocks, to, d.recv, x.recv_count, x.recv_displ);
}

void pack(const Exchange& x, const vrek_complex* src, vrek_complex* send) {
    for (std::size_t j = 0; j < x.send_blocks.size(); ++j) {
        const Box& b = x.send_blocks[j];
        copy_box(b, x.order, x.from, src, packed_layout(b, x.order), send + x.send_displ[j], sizeof(vrek_complex));
    }
}

void unpack(const Exchange& x, const vrek_complex* recv, vrek_complex* dst) {
    for (std::size_t j = 0; j < x.recv_blocks.size(); ++j) {
        const Box& b = x.recv_blocks[j];
        copy_box(b, x.order, packed_layout(b, x.order), recv + x.recv_displ[j], x.to, dst, sizeof(vrek_complex));
    }
}

void all_to_all(const Exchange& x, const vrek_complex* send, vrek_complex* recv) {
    MPI_Alltoallv(send, x.send_count.data(), x.send_displ.data(), MPI_C_DOUBLE_COMPLEX, recv, x.recv_count.data(),
                  x.recv_displ.data(), MPI_C_DOUBLE_COMPLEX, x.comm);
}

void share_work(Exchange& x, const SharedWork& w) { x.node_rank = node_ranks_of(w, x.comm); }

bool is_shared(const Exchange& x) { return !x.node_rank.empty(); }

// Each process starts with a different peer, so that no window is read or
// written by all at once.
std::size_t peer_at(const Exchange& x, std::size_t k) {
    // With me = 2 and four peers the sequence is 2, 3, 0, 1, so a process handles its own block
    // first.
    return (static_cast<std::size_t>(x.me) + k) % x.recv_blocks.size();
}

bool worth_streaming(const Layout& L) {
    return worth_streaming(sizeof(vrek_complex) * static_cast<std::size_t>(L.box.volume()));
}

void pull(const Exchange& x, const SharedWork& w, vrek_complex* dst) {
    for (std::size_t k = 0; k < x.recv_blocks.size(); ++k) {
        const std::size_t j = peer_at(x, k);
        // Walking in to.order makes the writes to dst advance in storage order, while the reads
        // jump about the peer's window. The streaming choice depends on the size of the whole
        // layout, not of this block.
        copy_box(x.recv_blocks[j], x.to.order, x.peer_from[j], w.base[static_cast<std::size_t>(x.node_rank[j])],
                 x.to, dst, sizeof(vrek_complex), worth_streaming(x.to));
    }
    // Must follow the last copy and precede the closing synchronisation, as copy_box may have used
    // stream_copy.
    stream_fence();
}

void push(const Exchange& x, const SharedWork& w, const vrek_complex* src) {
    const int d0 = x.from.order[0];
    push_part(x, w, src, 0, x.from.box.extent(d0));
}

void push_part(const Exchange& x, const SharedWork& w, const vrek_complex* src, i64 lo, i64 hi) {
    const int d0 = x.from.order[0];
    for (std::size_t k = 0; k < x.send_blocks.size(); ++k) {
        const std::size_t j = peer_at(x, k);
        Box b = x.send_blocks[j];
        // lo and hi count from the start of the from box, not from global index 0. With the box
        // starting at 8, a block [10, 20) and the part [4, 6), the copy covers [12, 14).
        b.lo[d0] = std::max(b.lo[d0], x.from.box.lo[d0] + lo);
        // The outer max turns a block that misses the part into an empty one instead of a negative
        // extent, and copy_box skips it. Disjoint parts that cover the full extent therefore send
        // each element once.
        b.hi[d0] = std::max(b.lo[d0], std::min(b.hi[d0], x.from.box.lo[d0] + hi));
        copy_box(b, x.to.order, x.from, src, x.peer_to[j], w.base[static_cast<std::size_t>(x.node_rank[j])],
                 sizeof(vrek_complex), worth_streaming(x.from));
    }
    stream_fence();
}

}  // namespace vrk::mpi
