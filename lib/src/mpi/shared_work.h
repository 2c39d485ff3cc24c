// The plan's work buffer, allocated in an MPI shared-memory window over the
// plan's processes of one node.  An exchange among processes of one node
// then needs no message and one copy: data outside the windows is pushed
// into the peers' windows, data in a window is pulled out of the peers'
// windows into one's own buffer, in the destination's layout either way.
#pragma once

#include <mpi.h>

#include <cstddef>

#include "memory.h"
#include "mpi/layout.h"

namespace vrk::mpi {

// Segments of a shared window get room for this much alignment.
constexpr std::size_t kCacheLine = 64;
void* cache_aligned(void* at);

// A shared-memory window over the processes of one node, each segment
// cache-aligned, in one passive epoch for its life (sync_shared_work
// orders the accesses inside it).
struct SharedWindow {
    MPI_Win win = MPI_WIN_NULL;
    char* mine = nullptr;
    Vector<char*> base;  // every node process's segment, by node rank
};
// Collective over node: bytes on this process.  False on every process of
// node when any could not have it; a window that only some got cannot be
// freed collectively and stays until MPI_Finalize.
bool allocate_window(MPI_Comm node, std::size_t bytes, SharedWindow& w);
// Collective over the window's node.
void free_window(SharedWindow& w);

struct SharedWork {
    MPI_Comm node = MPI_COMM_NULL;  // the plan's processes on this node
    bool shared = false;            // exchanges may use a window
    SharedWindow window;            // no window: work is private memory
    vrek_complex* mine = nullptr;
    Vector<vrek_complex*> base;  // every node process's window, by node rank
};

// Collective over comm, the plan's communicator.  Finds the processes of
// this node; the work will be shared when there are more than one and the
// environment does not ask for plain messages (VREK_MPI_EXCHANGE=messages).
// VREK_MPI_NODE_SIZE=k makes groups of k consecutive processes of a node
// stand for nodes of their own.
void open_node(SharedWork& w, MPI_Comm comm);
// Collective over the node.  Opens a window of elems complex values per
// process, or private memory when not shared.  False when the memory
// cannot be had.
bool allocate_shared_work(SharedWork& w, i64 elems);
void close_shared_work(SharedWork& w);

// Node rank of each process of comm (a subgroup of the plan's processes),
// or an empty vector when some of them live on other nodes or there is no
// window.  Collective over comm, so that all its processes agree.
Vector<int> node_ranks_of(const SharedWork& w, MPI_Comm comm);

// Makes the writes of comm's processes (all on this node) to their windows
// visible to each other and waits for all of them to get here.
void sync_shared_work(const SharedWork& w, MPI_Comm comm);

}  // namespace vrk::mpi
