// Boxes of the global array and how a process stores them.  Plans work on
// three internal dimensions (a rank-2 array is 1 x n0 x n1); dimension 2
// is always the innermost in storage, so that every copy moves whole runs.
#pragma once

#include <cstdint>

namespace vrk::mpi {

using i64 = std::int64_t;

struct Box {
    i64 lo[3];
    i64 hi[3];

    i64 extent(int d) const { return hi[d] - lo[d]; }
    i64 volume() const { return extent(0) * extent(1) * extent(2); }
};

Box intersect(const Box& a, const Box& b);

// Block q of n items split over p parts: sizes differ by at most one, and
// parts beyond n are empty.
inline void split(i64 n, int p, int q, i64& lo, i64& hi) {
    lo = n * q / p;
    hi = n * (q + 1) / p;
}

// A box stored packed, dimension order[0] outermost; stride[d] is the
// element step along global dimension d.
struct Layout {
    Box box;
    int order[3];
    i64 stride[3];

    i64 offset_of(const Box& b) const {
        i64 off = 0;
        for (int d = 0; d < 3; ++d) off += (b.lo[d] - box.lo[d]) * stride[d];
        return off;
    }
    i64 extent_at(int pos) const { return box.extent(order[pos]); }
};

Layout make_layout(const Box& box, const int order[3]);

// True when the elements of b, enumerated with order[0] outermost, lie
// contiguously and in that sequence in L.
bool contiguous_in(const Layout& L, const Box& b, const int order[3]);

// Copies box b from src (stored as S) to dst (stored as D), walking the
// dimensions in order; runs along order[2] that are unit-stride on both
// sides move with memcpy, or with stream_copy when `stream`.
void copy_box(const Box& b, const int order[3], const Layout& S, const void* src, const Layout& D, void* dst,
              std::size_t elem_bytes, bool stream = false);

// Same copy into (or out of) a packed message buffer enumerated by order.
Layout packed_layout(const Box& b, const int order[3]);

}  // namespace vrk::mpi
