#include "precise_dft.h"

#include <cmath>

#include "roots.h"

namespace vrk::cx {

namespace {

// Work beyond which a table falls back to the double transforms: long
// double runs at a fraction of the speed of double, and this takes some
// milliseconds.
constexpr long long kAffordableWork = 1LL << 19;

long long smallest_factor(long long m) {
    if (m % 2 == 0) return 2;
    for (long long f = 3; f * f <= m; f += 2)
        if (m % f == 0) return f;
    return m;
}

// a * conj(w): the forward transform uses the roots exp(+2 pi i k / m) conjugated.
inline CL mulc(const CL& a, const CL& w) { return {a.r * w.r + a.i * w.i, a.i * w.r - a.r * w.i}; }
inline CL mul(const CL& a, const CL& w) { return {a.r * w.r - a.i * w.i, a.r * w.i + a.i * w.r}; }

// One Stockham pass of radix r: y gets the length-p*r transforms from x's
// length-p ones, reading x in order.
void pass(const CL* x, CL* y, long long m, long long p, long long r, const CL* R, CL* u, CL* wr) {
    const long long count = m / r, root_step = m / (p * r);
    for (long long e = 0; e < r; ++e) wr[e] = R[e * (m / r)];
    for (long long i0 = 0; i0 < count; i0 += p)
        for (long long k = 0; k < p; ++k) {
            const long long i = i0 + k, j = i0 * r + k;
            u[0] = x[i];
            for (long long q = 1; q < r; ++q) u[q] = k ? mulc(x[i + q * count], R[q * k * root_step]) : x[i + q * count];
            if (r == 2) {
                y[j] = u[0] + u[1];
                y[j + p] = u[0] - u[1];
                continue;
            }
            for (long long q = 0; q < r; ++q) {
                CL sum = u[0];
                for (long long t = 1, e = q; t < r; ++t, e = e + q >= r ? e + q - r : e + q) sum = sum + mulc(u[t], wr[e]);
                y[j + q * p] = sum;
            }
        }
}

}  // namespace

CL unit_root_long(long long k, long long n) {
    k %= n;
    if (k < 0) k += n;
    const Octant q = octant_of(k, n);
    const long double quarter_pi = 0.785398163397448309615660845819875721L;
    const long double a = quarter_pi * static_cast<long double>(q.m) / static_cast<long double>(n);
    CL w;
    from_octant(q.o, cosl(a), sinl(a), w.r, w.i);
    return w;
}

// Products of two roots computed directly (about 2 sqrt(n) sines), each to
// a long double's precision.
Vector<CL> long_root_table(long long n) {
    long long b = 1;
    while (b * b < n) ++b;
    Vector<CL> lo(static_cast<std::size_t>(b)), hi(static_cast<std::size_t>((n + b - 1) / b));
    Vector<CL> R(static_cast<std::size_t>(n));
    for (long long k = 0; k < b; ++k) lo[k] = unit_root_long(k, n);
    for (std::size_t h = 0; h < hi.size(); ++h) hi[h] = unit_root_long(static_cast<long long>(h) * b, n);
    for (long long e = 0; e < n; ++e) R[e] = mul(hi[e / b], lo[e % b]);
    return R;
}

bool precise_dft_affordable(long long m) {
    long long sum = 0;
    for (long long rest = m, f = 1; rest > 1; rest /= f) sum += f = smallest_factor(rest);
    return m >= 1 && sum <= kAffordableWork / m;
}

Vector<C> precise_dft(Vector<CL>& x, long double scale) {
    const long long m = static_cast<long long>(x.size());
    const Vector<CL> R = long_root_table(m);
    long long largest = 1;  // the last of the ascending factors
    for (long long rest = m; rest > 1; rest /= largest) largest = smallest_factor(rest);
    Vector<CL> y(x.size()), u(static_cast<std::size_t>(largest)), wr(u.size());
    CL* from = x.data();
    CL* to = y.data();
    for (long long p = 1, rest = m; rest > 1; p *= largest, rest /= largest) {
        largest = smallest_factor(rest);
        pass(from, to, m, p, largest, R.data(), u.data(), wr.data());
        CL* t = from;
        from = to;
        to = t;
    }
    Vector<C> out(x.size());
    for (long long k = 0; k < m; ++k)
        out[k] = {static_cast<double>(from[k].r * scale), static_cast<double>(from[k].i * scale)};
    return out;
}

}  // namespace vrk::cx
