// Shared-memory work buffers for exchanges within one node.
#include "mpi/shared_work.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace vrk::mpi {

namespace {

bool messages_only() {
    const char* s = std::getenv("VREK_MPI_EXCHANGE");
    return s && std::strcmp(s, "messages") == 0;
}

// VREK_MPI_NODE_SIZE=k splits each node into groups of k processes that
// share windows, so that one machine can stand for several nodes.
int emulated_node_size() {
    const char* s = std::getenv("VREK_MPI_NODE_SIZE");
    const int k = s ? std::atoi(s) : 0;
    return k > 0 ? k : 0;
}

}  // namespace

void* cache_aligned(void* at) {
    const std::uintptr_t a = reinterpret_cast<std::uintptr_t>(at);
    return reinterpret_cast<void*>((a + kCacheLine - 1) & ~std::uintptr_t{kCacheLine - 1});
}

void open_node(SharedWork& w, MPI_Comm comm) {
    MPI_Comm node;
    MPI_Comm_split_type(comm, MPI_COMM_TYPE_SHARED, 0, MPI_INFO_NULL, &node);
    int node_size = 1, node_rank = 0;
    MPI_Comm_size(node, &node_size);
    MPI_Comm_rank(node, &node_rank);
    const int k = emulated_node_size();
    if (k > 0) {
        MPI_Comm_split(node, node_rank / k, node_rank, &w.node);
        MPI_Comm_free(&node);
        MPI_Comm_size(w.node, &node_size);
    } else {
        w.node = node;
    }
    // The environment may differ between processes; any one asking for
    // messages turns the windows off for all.
    int plain = messages_only() || node_size == 1;
    MPI_Allreduce(MPI_IN_PLACE, &plain, 1, MPI_INT, MPI_LOR, comm);
    w.shared = !plain;
}

bool allocate_window(MPI_Comm node, std::size_t bytes, SharedWindow& w) {
    // Separate segments, each with room to align its start to a cache line
    // (the offset within a page is the same in every process's mapping).
    MPI_Info info;
    MPI_Info_create(&info);
    MPI_Info_set(info, "alloc_shared_noncontig", "true");
    MPI_Comm_set_errhandler(node, MPI_ERRORS_RETURN);
    void* mine = nullptr;
    MPI_Win win = MPI_WIN_NULL;
    const int rc = MPI_Win_allocate_shared(static_cast<MPI_Aint>(bytes + kCacheLine), 1, info, node, &mine, &win);
    MPI_Info_free(&info);
    int failed = rc != MPI_SUCCESS;
    MPI_Allreduce(MPI_IN_PLACE, &failed, 1, MPI_INT, MPI_LOR, node);
    if (failed) return false;
    w.win = win;
    w.mine = static_cast<char*>(cache_aligned(mine));
    int size = 1;
    MPI_Comm_size(node, &size);
    w.base.resize(static_cast<std::size_t>(size));
    for (int q = 0; q < size; ++q) {
        MPI_Aint at_size = 0;
        int unit = 0;
        void* at = nullptr;
        MPI_Win_shared_query(win, q, &at_size, &unit, &at);
        w.base[static_cast<std::size_t>(q)] = static_cast<char*>(cache_aligned(at));
    }
    MPI_Win_lock_all(MPI_MODE_NOCHECK, win);
    return true;
}

void free_window(SharedWindow& w) {
    if (w.win != MPI_WIN_NULL) {
        MPI_Win_unlock_all(w.win);
        MPI_Win_free(&w.win);
    }
    w = SharedWindow{};
}

bool allocate_shared_work(SharedWork& w, i64 elems) {
    const std::size_t bytes = sizeof(vrek_complex) * static_cast<std::size_t>(elems > 0 ? elems : 1);
    // Where the node refuses the window, its processes exchange by
    // messages instead.
    if (w.shared && !allocate_window(w.node, bytes, w.window)) w.shared = false;
    if (!w.shared) {
        w.mine = static_cast<vrek_complex*>(vrek_malloc(bytes));
        return w.mine != nullptr;
    }
    w.mine = reinterpret_cast<vrek_complex*>(w.window.mine);
    w.base.clear();
    for (char* at : w.window.base) w.base.push_back(reinterpret_cast<vrek_complex*>(at));
    return true;
}

void close_shared_work(SharedWork& w) {
    if (w.window.win != MPI_WIN_NULL)
        free_window(w.window);
    else
        vrek_free(w.mine);
    if (w.node != MPI_COMM_NULL) MPI_Comm_free(&w.node);
    w.mine = nullptr;
    w.base.clear();
}

Vector<int> node_ranks_of(const SharedWork& w, MPI_Comm comm) {
    int size = 0;
    MPI_Comm_size(comm, &size);
    Vector<int> ranks(static_cast<std::size_t>(size), MPI_UNDEFINED);
    int all_here = w.shared;
    if (all_here) {
        MPI_Group from, to;
        MPI_Comm_group(comm, &from);
        MPI_Comm_group(w.node, &to);
        Vector<int> own(static_cast<std::size_t>(size));
        for (int j = 0; j < size; ++j) own[static_cast<std::size_t>(j)] = j;
        MPI_Group_translate_ranks(from, size, own.data(), to, ranks.data());
        MPI_Group_free(&from);
        MPI_Group_free(&to);
        for (int r : ranks) all_here = all_here && r != MPI_UNDEFINED;
    }
    MPI_Allreduce(MPI_IN_PLACE, &all_here, 1, MPI_INT, MPI_LAND, comm);
    if (!all_here) ranks.clear();
    return ranks;
}

void sync_shared_work(const SharedWork& w, MPI_Comm comm) {
    MPI_Win_sync(w.window.win);
    MPI_Barrier(comm);
    MPI_Win_sync(w.window.win);
}

}  // namespace vrk::mpi
