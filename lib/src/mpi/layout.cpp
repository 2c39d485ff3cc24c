// Boxes, their storage and the copies between them.
#include "mpi/layout.h"

#include "mpi/stream_copy.h"

#include <algorithm>
#include <cstring>

namespace vrk::mpi {

// Does the box arithmetic and strided copying that the exchanges rest on. intersect clamps hi to
// at least lo, so disjoint boxes give a zero volume, which contiguous_in and copy_box test before
// using any offset. make_layout derives the strides by which both locate elements.
Box intersect(const Box& a, const Box& b) {
    Box r;
    for (int d = 0; d < 3; ++d) {
        r.lo[d] = std::max(a.lo[d], b.lo[d]);
        r.hi[d] = std::max(r.lo[d], std::min(a.hi[d], b.hi[d]));
    }
    return r;
}

Layout make_layout(const Box& box, const int order[3]) {
    Layout L;
    L.box = box;
    i64 step = 1;
    for (int pos = 2; pos >= 0; --pos) {
        L.order[pos] = order[pos];
        // Strides grow from the innermost position outwards: a 2 x 3 x 4 box in order {1, 0, 2}
        // gets stride 1 for dimension 2, 4 for dimension 0 and 8 for dimension 1.
        L.stride[order[pos]] = step;
        step *= box.extent(order[pos]);
    }
    return L;
}

Layout packed_layout(const Box& b, const int order[3]) { return make_layout(b, order); }

bool contiguous_in(const Layout& L, const Box& b, const int order[3]) {
    if (b.volume() == 0) return true;
    const Layout packed = make_layout(b, order);
    // A dimension of extent 1 is never stepped along, so its stride may differ. In a 4 x 4 x 4
    // layout of order {0, 1, 2}, a 1 x 2 x 4 block is contiguous, but 2 x 2 x 4 is not: its packed
    // stride along dimension 0 is 8 against 16.
    for (int d = 0; d < 3; ++d)
        if (b.extent(d) > 1 && L.stride[d] != packed.stride[d]) return false;
    return true;
}

void copy_box(const Box& b, const int order[3], const Layout& S, const void* src, const Layout& D, void* dst,
              std::size_t elem_bytes, bool stream) {
    if (b.volume() == 0) return;
    const int d0 = order[0], d1 = order[1], d2 = order[2];
    const i64 n0 = b.extent(d0), n1 = b.extent(d1), n2 = b.extent(d2);
    const char* s = static_cast<const char*>(src) + S.offset_of(b) * static_cast<i64>(elem_bytes);
    char* t = static_cast<char*>(dst) + D.offset_of(b) * static_cast<i64>(elem_bytes);
    const i64 eb = static_cast<i64>(elem_bytes);
    // Only a unit stride on both sides allows whole runs; otherwise elements move one by one and
    // stream has no effect.
    const bool runs = S.stride[d2] == 1 && D.stride[d2] == 1;
    for (i64 i = 0; i < n0; ++i) {
        for (i64 j = 0; j < n1; ++j) {
            const char* sr = s + (i * S.stride[d0] + j * S.stride[d1]) * eb;
            char* tr = t + (i * D.stride[d0] + j * D.stride[d1]) * eb;
            if (runs && stream) {
                stream_copy(tr, sr, static_cast<std::size_t>(n2 * eb));
            } else if (runs) {
                std::memcpy(tr, sr, static_cast<std::size_t>(n2 * eb));
            } else {
                for (i64 k = 0; k < n2; ++k)
                    std::memcpy(tr + k * D.stride[d2] * eb, sr + k * S.stride[d2] * eb, elem_bytes);
            }
        }
    }
}

}  // namespace vrk::mpi
