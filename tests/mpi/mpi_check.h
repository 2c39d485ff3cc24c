// What the distributed tests share: global test arrays that every process
// builds alike, the box of such an array a process holds, and checks that
// reduce over all processes.
#pragma once

#include <mpi.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <vrek/vrek_mpi.h>

namespace mpitest {

struct Shape {
    int rank;
    int n[3];
    long long total() const {
        long long t = 1;
        for (int k = 0; k < rank; ++k) t *= n[k];
        return t;
    }
};

inline int me() {
    int r = 0;
    MPI_Comm_rank(MPI_COMM_WORLD, &r);
    return r;
}

inline int nprocs() {
    int s = 0;
    MPI_Comm_size(MPI_COMM_WORLD, &s);
    return s;
}

// Counts failures on this process; the program's verdict is agreed at the end.
inline int& failures() {
    static int count = 0;
    return count;
}

inline void fail(const char* what, const Shape& s, const char* variant) {
    std::fprintf(stderr, "process %d: %s for %dx%dx%d (rank %d) %s\n", me(), what, s.n[0], s.n[1],
                 s.rank == 3 ? s.n[2] : 1, s.rank, variant);
    ++failures();
}

// Deterministic values in [-1, 1), the same on every process.
inline std::vector<double> global_doubles(long long count, unsigned seed) {
    std::vector<double> v(static_cast<size_t>(count));
    unsigned long long x = 0x9e3779b97f4a7c15ull ^ seed;
    for (auto& d : v) {
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        d = static_cast<double>(x >> 11) * 0x1p-52 - 1.0;
    }
    return v;
}

// A box as rank entries, and its extents padded to three dimensions.
struct LocalBox {
    int rank;
    long long lo[3], hi[3];

    long long volume() const {
        long long v = 1;
        for (int k = 0; k < rank; ++k) v *= hi[k] - lo[k];
        return v;
    }
};

inline LocalBox box_of(vrek_mpi_plan p, int side, int rank) {
    LocalBox b{rank, {0, 0, 0}, {1, 1, 1}};
    vrek_mpi_local_box(p, side, b.lo, b.hi);
    return b;
}

// Calls f(global index, local index) for every element of the box; `dims`
// are the global extents of the side.
template <class F>
void for_each_in_box(const LocalBox& b, const int* dims, F f) {
    long long lo[3] = {0, 0, 0}, hi[3] = {1, 1, 1}, n[3] = {1, 1, 1};
    for (int k = 0; k < b.rank; ++k) {
        lo[3 - b.rank + k] = b.lo[k];
        hi[3 - b.rank + k] = b.hi[k];
        n[3 - b.rank + k] = dims[k];
    }
    long long local = 0;
    for (long long i = lo[0]; i < hi[0]; ++i)
        for (long long j = lo[1]; j < hi[1]; ++j)
            for (long long k = lo[2]; k < hi[2]; ++k) f((i * n[1] + j) * n[2] + k, local++);
}

// Every element of the global side lies in exactly one process's box.
inline bool boxes_partition(const LocalBox& b, const int* dims) {
    long long total = 1;
    for (int k = 0; k < b.rank; ++k) total *= dims[k];
    std::vector<int> cover(static_cast<size_t>(total), 0);
    bool inside = true;
    for (int k = 0; k < b.rank; ++k)
        inside = inside && 0 <= b.lo[k] && b.lo[k] <= b.hi[k] && b.hi[k] <= dims[k];
    if (inside) for_each_in_box(b, dims, [&](long long g, long long) { ++cover[static_cast<size_t>(g)]; });
    MPI_Allreduce(MPI_IN_PLACE, cover.data(), static_cast<int>(total), MPI_INT, MPI_SUM, MPI_COMM_WORLD);
    int ok = inside;
    for (int c : cover) ok = ok && c == 1;
    MPI_Allreduce(MPI_IN_PLACE, &ok, 1, MPI_INT, MPI_LAND, MPI_COMM_WORLD);
    return ok;
}

// sqrt(sum |got - want|^2 / sum |want|^2) over all processes; got holds
// the box's elements of the global array `want`, `width` doubles each.
inline double relative_error(const LocalBox& b, const int* dims, const double* got, const double* want, int width) {
    double sums[2] = {0, 0};
    for_each_in_box(b, dims, [&](long long g, long long l) {
        for (int w = 0; w < width; ++w) {
            const double d = got[l * width + w] - want[g * width + w];
            sums[0] += d * d;
            sums[1] += want[g * width + w] * want[g * width + w];
        }
    });
    MPI_Allreduce(MPI_IN_PLACE, sums, 2, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
    return sums[1] > 0 ? std::sqrt(sums[0] / sums[1]) : std::sqrt(sums[0]);
}

inline void fill_box(const LocalBox& b, const int* dims, const double* global, double* local, int width) {
    for_each_in_box(b, dims, [&](long long g, long long l) {
        for (int w = 0; w < width; ++w) local[l * width + w] = global[g * width + w];
    });
}

inline bool box_unchanged(const LocalBox& b, const int* dims, const double* global, const double* local, int width) {
    bool same = true;
    for_each_in_box(b, dims, [&](long long g, long long l) {
        for (int w = 0; w < width; ++w) same = same && local[l * width + w] == global[g * width + w];
    });
    return same;
}

inline bool same_box(const LocalBox& a, const LocalBox& b) {
    for (int k = 0; k < a.rank; ++k)
        if (a.lo[k] != b.lo[k] || a.hi[k] != b.hi[k]) return false;
    return true;
}

// Agrees the verdict, reports it on process 0 and returns the exit status.
inline int finish(const char* program, int cases) {
    int bad = failures();
    MPI_Allreduce(MPI_IN_PLACE, &bad, 1, MPI_INT, MPI_SUM, MPI_COMM_WORLD);
    if (me() == 0) std::printf("%s on %d processes: %d cases, %d failures\n", program, nprocs(), cases, bad);
    return bad ? 1 : 0;
}

}  // namespace mpitest
