// One all-to-all redistribution between two layouts over a communicator.
// Each process sends the part of its `from` box that each peer's `to` box
// covers.  Messages list their elements in one order agreed over the
// communicator; a side whose blocks already lie in that order in its layout
// sends or receives in place, the other packs or unpacks whole runs.
// Among the processes of one node an exchange can instead go through the
// plan's shared work buffers (see shared_work.h): no messages, one copy.
#pragma once

#include <mpi.h>

#include "memory.h"
#include "mpi/layout.h"
#include "mpi/shared_work.h"

namespace vrk::mpi {

struct Exchange {
    MPI_Comm comm;  // not owned
    Layout from;
    Layout to;
    int order[3];
    bool direct_send;
    bool direct_recv;
    Vector<Box> send_blocks, recv_blocks;  // by peer rank in comm
    Vector<int> send_count, send_displ, recv_count, recv_displ;
    int me;                    // rank in comm
    Vector<Layout> peer_from;  // how each peer stores its `from` box
    Vector<Layout> peer_to;    // and its `to` box
    Vector<int> node_rank;     // of each peer; empty: exchange by messages
    bool pull = false;         // shared: pull out of the windows, else push into them
};

// Collective over comm.  peer_from[j] / peer_to[j] are the boxes of the
// process of rank j in comm.  Returns false when the counts do not fit the
// int arguments of MPI.
bool setup_exchange(Exchange& x, MPI_Comm comm, const Layout& from, const Layout& to, const Vector<Box>& peer_from,
                    const Vector<Box>& peer_to);

// src holds the `from` layout; send is src itself for a direct send, or a
// buffer that pack fills.
void pack(const Exchange& x, const vrek_complex* src, vrek_complex* send);
void all_to_all(const Exchange& x, const vrek_complex* send, vrek_complex* recv);
void unpack(const Exchange& x, const vrek_complex* recv, vrek_complex* dst);

// Collective over x.comm: exchange through w when all of x.comm shares it.
void share_work(Exchange& x, const SharedWork& w);
bool is_shared(const Exchange& x);

// The shared exchanges, between two synchronisations of x.comm.  Pull:
// every process's `from` data lies in its window, and each copies its blocks
// out of the peers' windows into dst (outside its window).  Push: each
// copies its blocks from src (outside its window) into the peers' windows.
void pull(const Exchange& x, const SharedWork& w, vrek_complex* dst);
void push(const Exchange& x, const SharedWork& w, const vrek_complex* src);
// Push of the part of `from` at indices [lo, hi) of its storage position 0.
void push_part(const Exchange& x, const SharedWork& w, const vrek_complex* src, i64 lo, i64 hi);

}  // namespace vrk::mpi
