// Unit roots exp(+2 pi i k / n), each computed directly (no recurrence)
// after an exact reduction of k to the first octant, and full tables of
// them shared by every plan of one length.
#pragma once

#include "cplx.h"

namespace vrk::cx {

// exp(+2 pi i k / n) for any k (reduced mod n here) and n >= 1.
C unit_root(long long k, long long n);

// The exact reduction behind unit_root(): 0 <= k < n as octant o (0..7) and
// m, so that the angle is (o + m/n) pi/4 in even octants and (o + 1 - m/n)
// pi/4 in odd ones; the sine and cosine of (pi/4) m/n give the root by
// from_octant().
struct Octant {
    int o;
    long long m;
};
Octant octant_of(long long k, long long n);

// exp(+2 pi i k / n) = (x, y) from c = cos and s = sin of the reduced angle.
template <class T>
void from_octant(int o, T c, T s, T& x, T& y) {
    switch (o) {
        case 0: x = c, y = s; break;
        case 1: x = s, y = c; break;
        case 2: x = -s, y = c; break;
        case 3: x = -c, y = s; break;
        case 4: x = -c, y = -s; break;
        case 5: x = -s, y = -c; break;
        case 6: x = s, y = -c; break;
        default: x = c, y = -s; break;
    }
}

// Fills R[k] = root(k, n) = exp(+2 pi i k / n), k < n, calling root only
// for the first octant (or quarter, or half, by the factors 2 of n):
// symmetries that are exact in floating point fill the rest.
template <class T, class Root>
void fill_roots(cplx<T>* R, long long n, Root root) {
    const long long direct = n % 8 == 0 ? n / 8 : n % 4 == 0 ? n / 4 : n / 2;
    for (long long k = 0; k <= direct && k < n; ++k) R[k] = root(k, n);
    if (n % 8 == 0)
        for (long long k = n / 8 + 1; k <= n / 4; ++k) R[k] = {R[n / 4 - k].i, R[n / 4 - k].r};
    if (n % 4 == 0)
        for (long long k = n / 4 + 1; k <= n / 2; ++k) R[k] = {-R[k - n / 4].i, R[k - n / 4].r};
    for (long long k = n / 2 + 1; k < n; ++k) R[k] = {R[n - k].r, -R[n - k].i};
}

// A reference-counted table R[k] = exp(+2 pi i k / n), k = 0..n-1, shared by
// all holders of the same n.  Holders release it exactly once.
class RootTable {
public:
    static const RootTable* acquire(long long n);
    static void release(const RootTable* table);

    long long size() const { return n_; }
    const C* data() const { return roots_; }
    // R[k mod n] for any k >= 0.
    C at(long long k) const { return roots_[k % n_]; }

    // Empty until acquire() fills it; the cache owns every table.
    RootTable() = default;
    RootTable(const RootTable&) = delete;
    RootTable& operator=(const RootTable&) = delete;
    ~RootTable();

private:
    long long n_ = 0;
    C* roots_ = nullptr;
};

}  // namespace vrk::cx
