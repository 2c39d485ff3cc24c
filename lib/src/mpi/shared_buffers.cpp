// vrek_mpi_malloc and vrek_mpi_free, and finding the peers' buffers.
#include "mpi/shared_buffers.h"

#include <unistd.h>

#include <cstdint>
#include <mutex>

#include <vrek/vrek_mpi.h>

#include "mpi/shared_work.h"

namespace vrk::mpi {

namespace {

struct SharedBuffer {
    SharedBuffer* next = nullptr;
    std::uint64_t id = 0;  // the same on every process of the window
    MPI_Comm node = MPI_COMM_NULL;
    SharedWindow window;
    std::size_t bytes = 0;
};

std::mutex registry_lock;
SharedBuffer* registry = nullptr;

SharedBuffer* find_containing(const void* at) {
    const char* p = static_cast<const char*>(at);
    for (SharedBuffer* b = registry; b; b = b->next)
        if (p >= b->window.mine && p < b->window.mine + (b->bytes ? b->bytes : 1)) return b;
    return nullptr;
}

// Unique among the windows of a node: the first process's id and a count.
std::uint64_t new_id(MPI_Comm node) {
    static std::uint64_t count = 0;
    std::uint64_t id = (static_cast<std::uint64_t>(getpid()) << 32) | ++count;
    MPI_Bcast(&id, 1, MPI_UINT64_T, 0, node);
    return id;
}

// The window of bytes on each process of node, or null on every one of
// them when any could not have it.
SharedBuffer* allocate_buffer(MPI_Comm node, std::size_t bytes) {
    auto* b = make_object<SharedBuffer>();
    if (!allocate_window(node, bytes, b->window)) {
        destroy_object(b);
        return nullptr;
    }
    b->node = node;
    b->bytes = bytes;
    b->id = new_id(node);
    return b;
}

}  // namespace

bool peer_buffers(MPI_Comm comm, const void* mine, std::size_t bytes, PeerBuffers& peers) {
    std::uint64_t own[2] = {0, 0};  // id, offset
    SharedBuffer* b = nullptr;
    {
        std::lock_guard<std::mutex> hold(registry_lock);
        b = find_containing(mine);
    }
    if (b) {
        const std::size_t offset = static_cast<std::size_t>(static_cast<const char*>(mine) - b->window.mine);
        if (bytes <= b->bytes - offset) {
            own[0] = b->id;
            own[1] = offset;
        }
    }
    int size = 1;
    MPI_Comm_size(comm, &size);
    Vector<std::uint64_t> all(2 * static_cast<std::size_t>(size));
    MPI_Allgather(own, 2, MPI_UINT64_T, all.data(), 2, MPI_UINT64_T, comm);
    for (int q = 0; q < size; ++q)
        if (all[2 * static_cast<std::size_t>(q)] == 0 || all[2 * static_cast<std::size_t>(q)] != all[0]) return false;
    // Equal ids: one window, that of b, on one node; unless two nodes'
    // first processes had the same pid and count, and then every process
    // finds some of the others outside its node.
    Vector<int> ranks(static_cast<std::size_t>(size)), in_node(static_cast<std::size_t>(size));
    for (int q = 0; q < size; ++q) ranks[static_cast<std::size_t>(q)] = q;
    MPI_Group from, to;
    MPI_Comm_group(comm, &from);
    MPI_Comm_group(b->node, &to);
    MPI_Group_translate_ranks(from, size, ranks.data(), to, in_node.data());
    MPI_Group_free(&from);
    MPI_Group_free(&to);
    for (int r : in_node)
        if (r == MPI_UNDEFINED) return false;
    peers.at.resize(static_cast<std::size_t>(size));
    for (int q = 0; q < size; ++q) {
        const std::size_t k = static_cast<std::size_t>(q);
        peers.at[k] =
            reinterpret_cast<vrek_complex*>(b->window.base[static_cast<std::size_t>(in_node[k])] + all[2 * k + 1]);
    }
    peers.win = b->window.win;
    return true;
}

}  // namespace vrk::mpi

using namespace vrk::mpi;

extern "C" void* vrek_mpi_malloc(MPI_Comm comm, size_t bytes) {
    MPI_Comm node = MPI_COMM_NULL;
    MPI_Comm_split_type(comm, MPI_COMM_TYPE_SHARED, 0, MPI_INFO_NULL, &node);
    SharedBuffer* b = allocate_buffer(node, bytes);
    int failed = b == nullptr;
    MPI_Allreduce(MPI_IN_PLACE, &failed, 1, MPI_INT, MPI_LOR, comm);
    if (failed) {
        // Another node could not have its window: the whole call fails.
        if (b) {
            free_window(b->window);
            vrk::destroy_object(b);
        }
        MPI_Comm_free(&node);
        return nullptr;
    }
    std::lock_guard<std::mutex> hold(registry_lock);
    b->next = registry;
    registry = b;
    return b->window.mine;
}

extern "C" void vrek_mpi_free(void* buffer) {
    if (!buffer) return;
    SharedBuffer* b = nullptr;
    {
        std::lock_guard<std::mutex> hold(registry_lock);
        for (SharedBuffer** at = &registry; *at; at = &(*at)->next)
            if ((*at)->window.mine == buffer) {
                b = *at;
                *at = b->next;
                break;
            }
    }
    if (!b) vrek_die("vrek_mpi_free: not a buffer from vrek_mpi_malloc\n");
    free_window(b->window);
    MPI_Comm_free(&b->node);
    vrk::destroy_object(b);
}
