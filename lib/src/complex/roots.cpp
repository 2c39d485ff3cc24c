#include "roots.h"

#include <cmath>

#include "memory.h"
#include "shared_tables.h"

namespace vrk::cx {

Octant octant_of(long long k, long long n) {
    // 8k = o n + r: the angle is (o + r/n) pi/4.  In odd octants measure from
    // the far edge, so the argument of sin/cos never exceeds pi/4.
    long long e = 8 * k;
    long long o = e / n;
    long long r = e - o * n;
    return {static_cast<int>(o), (o & 1) ? n - r : r};
}

C unit_root(long long k, long long n) {
    k %= n;
    if (k < 0) k += n;
    const Octant q = octant_of(k, n);
    const long long m = q.m;
    // The reduced angle in long double, split into a double and the tiny
    // rest d: sin(a + d) = sin a + d cos a to far below an ulp.
    const long double quarter_pi = 0.785398163397448309615660845819875721L;
    long double exact = quarter_pi * static_cast<long double>(m) / static_cast<long double>(n);
    double a = static_cast<double>(exact);
    double d = static_cast<double>(exact - static_cast<long double>(a));
    double sa = std::sin(a), ca = std::cos(a);
    C w;
    from_octant(q.o, ca - d * sa, sa + d * ca, w.r, w.i);
    return w;
}

using SharedRoots = SharedTables<RootTable, long long>;

const RootTable* RootTable::acquire(long long n) {
    return &SharedRoots::acquire(n, [n](RootTable& t) {
                t.n_ = n;
                t.roots_ = static_cast<C*>(vrek_malloc(static_cast<std::size_t>(n) * sizeof(C)));
                fill_roots(t.roots_, n, unit_root);
            })->value;
}

void RootTable::release(const RootTable* table) {
    if (table) SharedRoots::release(table->n_, table);
}

RootTable::~RootTable() { vrek_free(roots_); }

}  // namespace vrk::cx
