// Callers' buffers in shared memory (vrek_mpi_malloc): the buffers of the
// processes of one node lie in one MPI shared-memory window, so that a
// plan can store its results straight into a peer's output instead of
// leaving them for the peer to copy.
#pragma once

#include <mpi.h>

#include <cstddef>

#include <vrek/vrek.h>

#include "memory.h"

namespace vrk::mpi {

// Where every process of comm has its buffer, when each one's `mine` lies
// in a vrek_mpi_malloc buffer with room for `bytes` from there and all of
// those belong to one node's window: the address of each process's `mine`
// in this process's mapping, by rank in comm, and the window (for its
// synchronisation).  Otherwise false, on every process.  Collective.
struct PeerBuffers {
    Vector<vrek_complex*> at;
    MPI_Win win = MPI_WIN_NULL;
};
bool peer_buffers(MPI_Comm comm, const void* mine, std::size_t bytes, PeerBuffers& peers);

}  // namespace vrk::mpi
