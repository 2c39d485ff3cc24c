// The codelet generator: straight-line DFTs of every supported length N,
// unrolled at compile time.  dft<N, Dir>(x) maps x[0..N-1] in place to
// y[k] = sum_j x[j] exp(Dir 2 pi i j k / N) for any complex value type Z of
// butterflies.h (one transform, lanes of several, packed pairs), with every
// twiddle a compile-time constant and the trivial ones (1, -1, +-i, the
// eighth roots) reduced to additions.  Lengths split as N = R * M into R-point
// DFTs, twiddles and M-point DFTs; primes up to kMaxOddRadix pair x[k] with
// x[N-k].
#pragma once

#include <utility>

#include "butterflies.h"

namespace vrk::cx {

// Longest codelet.
constexpr int kMaxCodelet = 64;

constexpr bool codelet_is_prime(int n) {
    if (n < 2) return false;
    for (int f = 2; f * f <= n; ++f)
        if (n % f == 0) return false;
    return true;
}

// Largest prime factor of a codelet length: the straight-line prime DFT
// grows with the square of its length.
constexpr int kMaxCodeletPrime = 13;

// Lengths with a codelet: 2..kMaxCodelet with no larger prime factor.
constexpr bool has_codelet(int n) {
    if (n < 2 || n > kMaxCodelet) return false;
    for (int p = 2; p <= n; ++p)
        if (n % p == 0 && codelet_is_prime(p) && p > kMaxCodeletPrime) return false;
    return true;
}

// exp(+2 pi i k / n) as a compile-time constant: reduced exactly to an angle
// of at most pi/4, then a Taylor series in long double, rounded once.
struct Root {
    double r, i;
};

namespace root_detail {

constexpr long double kTwoPi = 6.283185307179586476925286766559005768L;

// sin and cos of x in [0, pi/4].
constexpr void sincos_small(long double x, long double& s, long double& c) {
    long double term_s = x, term_c = 1.0L;
    s = 0.0L;
    c = 0.0L;
    for (int k = 0; k < 30; ++k) {
        s += term_s;
        c += term_c;
        term_s *= -x * x / ((2 * k + 2) * (2 * k + 3));
        term_c *= -x * x / ((2 * k + 1) * (2 * k + 2));
    }
}

}  // namespace root_detail

constexpr Root codelet_root(long long k, long long n) {
    k %= n;
    if (k < 0) k += n;
    // Angle 2 pi a / b, folded into [0, pi/4] through the symmetries of the
    // circle, tracking what the fold does to (cos, sin).
    long long a = k, b = n;
    bool neg_sin = false, neg_cos = false, swap = false;
    if (2 * a > b) {  // (pi, 2pi): conjugate
        a = b - a;
        neg_sin = true;
    }
    if (4 * a > b) {  // (pi/2, pi]: cos = -sin(t - pi/2), sin = cos(t - pi/2)
        a = 4 * a - b;
        b = 4 * b;
        swap = !swap;
        neg_cos = true;
    }
    if (8 * a > b) {  // (pi/4, pi/2]: cos = sin(pi/2 - t), sin = cos(pi/2 - t)
        a = b - 4 * a;
        b = 4 * b;
        swap = !swap;
    }
    long double s = 0, c = 0;
    root_detail::sincos_small(root_detail::kTwoPi * static_cast<long double>(a) / static_cast<long double>(b), s, c);
    long double re = swap ? s : c, im = swap ? c : s;
    if (neg_cos) re = -re;
    if (neg_sin) im = -im;
    return {static_cast<double>(re), static_cast<double>(im)};
}

// f(std::integral_constant<int, i>) for i = 0..N-1, unrolled.
template <class F, int... I>
VREK_ALWAYS_INLINE void static_for_each(F&& f, std::integer_sequence<int, I...>) {
    (f(std::integral_constant<int, I>{}), ...);
}
template <int N, class F>
VREK_ALWAYS_INLINE void static_for(F&& f) {
    static_for_each(f, std::make_integer_sequence<int, N>{});
}

// The first factor R of N = R * M: a base radix near sqrt(N), so that both
// stages stay short.
constexpr int codelet_split(int n) {
    int best = 0;
    for (int r : {8, 4, 6, 5, 3, 2, 7, 9, 10, 12, 11, 13, 14, 15, 16})
        if (n % r == 0 && n / r > 1) {
            int m = n / r;
            int score = r > m ? r - m : m - r;
            if (best == 0) {
                best = r;
                continue;
            }
            int bm = n / best, bscore = best > bm ? best - bm : bm - best;
            if (score < bscore) best = r;
        }
    return best;
}

inline namespace VREK_ISA {

template <class Z>
VREK_ALWAYS_INLINE Z negate(const Z& z) {
    return zero_like(z) - z;
}

// z * exp(Dir 2 pi i E / N), E known at compile time.
template <int Dir, int E, int N, class Z>
VREK_ALWAYS_INLINE Z twiddle_by(const Z& z) {
    constexpr int e = E % N;
    if constexpr (e == 0) {
        return z;
    } else if constexpr (2 * e == N) {
        return negate(z);
    } else if constexpr (4 * e == N) {
        return rot90<Dir>(z);
    } else if constexpr (4 * e == 3 * N) {
        return rot90<-Dir>(z);
    } else if constexpr (8 * e == N || 8 * e == 7 * N) {
        // (1 +- i) sqrt(1/2): an eighth turn either way
        constexpr double h = 0.70710678118654752440;
        return scale(z + rot90<8 * e == N ? Dir : -Dir>(z), h);
    } else if constexpr (8 * e == 3 * N || 8 * e == 5 * N) {
        constexpr double h = 0.70710678118654752440;
        return scale(rot90<8 * e == 3 * N ? Dir : -Dir>(z) - z, h);
    } else {
        constexpr Root w = codelet_root(E, N);
        return twiddle<Dir>(z, C{w.r, w.i});
    }
}

template <int N, int Dir, class Z>
VREK_ALWAYS_INLINE void dft(Z* x);

// Prime N: the pairs x[k] +- x[N-k] and the constant cosines and sines.
template <int N, int Dir, class Z>
VREK_ALWAYS_INLINE void dft_prime(Z* x) {
    constexpr int h = (N - 1) / 2;
    Z s[h + 1], d[h + 1];
    Z y0 = x[0];
    static_for<h>([&](auto ki) VREK_INLINE_LAMBDA {
        constexpr int k = ki + 1;
        s[k] = x[k] + x[N - k];
        d[k] = x[k] - x[N - k];
        y0 = y0 + s[k];
    });
    Z y[N];
    static_for<h>([&](auto ji) VREK_INLINE_LAMBDA {
        constexpr int j = ji + 1;
        Z a = x[0], b = zero_like(x[0]);
        static_for<h>([&](auto ki) VREK_INLINE_LAMBDA {
            constexpr int k = ki + 1;
            constexpr Root w = codelet_root(static_cast<long long>(j) * k, N);
            a = a + scale(s[k], w.r);
            b = b + scale(d[k], w.i);
        });
        b = rot90<Dir>(b);
        y[j] = a + b;
        y[N - j] = a - b;
    });
    x[0] = y0;
    static_for<N - 1>([&](auto ji) VREK_INLINE_LAMBDA { x[ji + 1] = y[ji + 1]; });
}

// N = R * M: input j = m + M a, output k = r + R b.
template <int N, int Dir, class Z>
VREK_ALWAYS_INLINE void dft_split(Z* x) {
    constexpr int R = codelet_split(N), M = N / R;
    Z t[N];
    static_for<M>([&](auto mi) VREK_INLINE_LAMBDA {
        constexpr int m = mi;
        Z y[R];
        static_for<R>([&](auto a) VREK_INLINE_LAMBDA { y[a] = x[m + M * a]; });
        dft<R, Dir>(y);
        static_for<R>([&](auto r) VREK_INLINE_LAMBDA { t[r * M + m] = twiddle_by<Dir, m * r, N>(y[r]); });
    });
    static_for<R>([&](auto ri) VREK_INLINE_LAMBDA {
        constexpr int r = ri;
        dft<M, Dir>(t + r * M);
        static_for<M>([&](auto b) VREK_INLINE_LAMBDA { x[r + R * b] = t[r * M + b]; });
    });
}

template <int N, int Dir, class Z>
VREK_ALWAYS_INLINE void dft(Z* x) {
    static_assert(N >= 1);
    if constexpr (N == 1) {
    } else if constexpr (N == 2) {
        Bfly2{}.template operator()<Dir>(x);
    } else if constexpr (N == 3) {
        Bfly3{}.template operator()<Dir>(x);
    } else if constexpr (N == 4) {
        dft4<Dir>(x[0], x[1], x[2], x[3]);
    } else if constexpr (N == 5) {
        Bfly5{}.template operator()<Dir>(x);
    } else if constexpr (N == 8) {
        dft8<Dir>(x);
    } else if constexpr (codelet_is_prime(N)) {
        dft_prime<N, Dir>(x);
    } else {
        dft_split<N, Dir>(x);
    }
}

// The codelet as a butterfly of the Stockham passes (pass.h).
template <int N>
struct BflyCodelet {
    static constexpr int radix = N;
    template <int Dir, class Z>
    VREK_ALWAYS_INLINE void operator()(Z* x) const {
        dft<N, Dir>(x);
    }
};

// One transform of a block of lanes: in and out hold N values of cplx<T>
// and may coincide.
template <int N, int Dir, class T>
void codelet_lanes(const void* in, void* out) {
    const auto* src = static_cast<const cplx<T>*>(in);
    auto* dst = static_cast<cplx<T>*>(out);
    cplx<T> x[N];
    // Member by member: a whole-struct copy may go through narrower moves
    // whose stores the wide loads that follow cannot forward.
    static_for<N>([&](auto j) VREK_INLINE_LAMBDA {
        x[j].r = src[j].r;
        x[j].i = src[j].i;
    });
    dft<N, Dir>(x);
    static_for<N>([&](auto j) VREK_INLINE_LAMBDA {
        dst[j].r = x[j].r;
        dst[j].i = x[j].i;
    });
}

}  // namespace VREK_ISA
}  // namespace vrk::cx
