// An independent long-double reference for the complex transform: a naive
// DFT for short lengths, otherwise recursive radix 2 (powers of two) or a
// long-double Bluestein convolution over radix 2 (every other length).
#pragma once

#include <cmath>
#include <complex>
#include <vector>

#include <vrek/vrek.h>

namespace ref {

using LC = std::complex<long double>;
constexpr long double kPi = 3.141592653589793238462643383279502884L;

// exp(dir 2 pi i k / n) with k reduced mod n in integers.
// Plain product: std::complex's operator* takes a slow path for infinities.
inline LC mul(const LC& a, const LC& b) {
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

inline LC root(long long k, long long n, int dir) {
    // The remainder takes the sign of k, so negatives are shifted up: k = -3 with n = 8 gives 5.
    // The angle then stays below one turn.
    k %= n;
    if (k < 0) k += n;
    long double a = 2.0L * kPi * static_cast<long double>(k) / static_cast<long double>(n);
    return {cosl(a), dir * sinl(a)};
}

inline std::vector<LC> naive(const std::vector<LC>& x, int dir) {
    const long long n = static_cast<long long>(x.size());
    std::vector<LC> X(x.size());
    for (long long j = 0; j < n; ++j) {
        LC s = 0;
        // The product j * k is passed whole, as root reduces it mod n.
        for (long long k = 0; k < n; ++k) s += mul(x[k], root(j * k, n, dir));
        X[j] = s;
    }
    return X;
}

// In-place iterative radix 2 on a power-of-two length.
inline void radix2(std::vector<LC>& a, int dir) {
    const std::size_t n = a.size();
    // Bit-reversal permutation: j counts in reversed binary, carrying from the top bit down (4, 2,
    // 6 for n = 8). Swapping only when i < j exchanges each pair once.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    std::vector<LC> w(n / 2);
    // Each twiddle is computed directly, so rounding does not build up along the table. A stage of
    // size len reads every (n / len)-th entry.
    for (std::size_t k = 0; k < n / 2; ++k) w[k] = root(static_cast<long long>(k), static_cast<long long>(n), dir);
    for (std::size_t len = 2; len <= n; len <<= 1) {
        std::size_t step = n / len;
        for (std::size_t i = 0; i < n; i += len)
            for (std::size_t k = 0; k < len / 2; ++k) {
                LC u = a[i + k], v = mul(a[i + k + len / 2], w[k * step]);
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
    }
}

inline std::vector<LC> transform(const std::vector<LC>& x, int dir) {
    const long long n = static_cast<long long>(x.size());
    // This also takes the empty input, so the power-of-two test below never sees zero.
    if (n <= 64) return naive(x, dir);
    if ((n & (n - 1)) == 0) {
        std::vector<LC> a = x;
        radix2(a, dir);
        return a;
    }
    // The convolution needs lags from -(n - 1) to n - 1; m of at least 2n - 1 keeps them from
    // wrapping onto each other. For n = 100, m is 256.
    long long m = 1;
    while (m < 2 * n - 1) m *= 2;
    std::vector<LC> chirp(n), u(m), v(m);
    // From jk = (j^2 + k^2 - (j - k)^2) / 2, the chirp is exp(dir pi i k^2 / n), which has period
    // 2n in k^2.
    for (long long k = 0; k < n; ++k) chirp[k] = root(static_cast<long long>((static_cast<unsigned long long>(k) * k) % (2ull * n)), 2 * n, dir);
    for (long long k = 0; k < n; ++k) {
        u[k] = mul(x[k], chirp[k]);
        v[k] = std::conj(chirp[k]);
        // The kernel is even, so lag -k is stored at m - k. Zero is skipped because v[m] is past
        // the end.
        if (k) v[m - k] = v[k];
    }
    radix2(u, -1);
    radix2(v, -1);
    // The convolution uses -1 then 1 whatever dir is, since dir enters only through the chirp.
    // radix2 does not scale, hence the division by m.
    for (long long k = 0; k < m; ++k) u[k] = mul(u[k], v[k]) / static_cast<long double>(m);
    radix2(u, 1);
    std::vector<LC> X(n);
    for (long long j = 0; j < n; ++j) X[j] = mul(u[j], chirp[j]);
    return X;
}

// ||got - want||_2 / ||want||_2.
inline double relative_error(const vrek_complex* got, long long stride, const std::vector<LC>& want) {
    long double e = 0, w = 0;
    for (std::size_t j = 0; j < want.size(); ++j) {
        LC g(got[j * stride].re, got[j * stride].im);
        e += std::norm(g - want[j]);
        w += std::norm(want[j]);
    }
    // An all-zero reference would divide by zero, so the absolute error is returned instead.
    return w == 0 ? static_cast<double>(sqrtl(e)) : static_cast<double>(sqrtl(e / w));
}

// Deterministic pseudo-random input in [-1, 1).
inline std::vector<vrek_complex> random_input(std::size_t count, unsigned seed) {
    std::vector<vrek_complex> x(count);
    unsigned long long s = seed * 0x9e3779b97f4a7c15ull + 1;
    auto next = [&s] {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        // The top 53 bits times 2^-52 lie in [0, 2), and subtracting 1 centres them.
        return static_cast<double>(s >> 11) * 0x1p-52 - 1.0;
    };
    // Braces evaluate left to right, so re is always drawn before im.
    for (auto& z : x) z = {next(), next()};
    return x;
}

inline std::vector<LC> widen(const vrek_complex* x, long long n, long long stride = 1) {
    std::vector<LC> v(n);
    for (long long j = 0; j < n; ++j) v[j] = LC(x[j * stride].re, x[j * stride].im);
    return v;
}

}  // namespace ref
