// Small DFTs: each butterfly maps x[0..R-1] in place to
// y[j] = sum_k x[k] exp(Dir 2 pi i j k / R).  One body serves every complex
// value type Z: cplx<double>, cplx<lanes> (several transforms side by side)
// and the packed types of the vector kernels, through +, -, scale, rot90
// and zero_like.
#pragma once

#include "cplx.h"

namespace vrk::cx {

// Largest radix of the generic odd kernel; larger prime factors go to
// Bluestein or Rader.
constexpr int kMaxOddRadix = 31;

inline namespace VREK_ISA {

// a + rot90<Dir>(b) and a - rot90<Dir>(b): the packed types (packed_avx2.h)
// fuse each into a swap and one add-subtract, without the sign flip.
template <int Dir, class Z>
VREK_ALWAYS_INLINE Z add_rot90(const Z& a, const Z& b) {
    return a + rot90<Dir>(b);
}
template <int Dir, class Z>
VREK_ALWAYS_INLINE Z sub_rot90(const Z& a, const Z& b) {
    return a - rot90<Dir>(b);
}

struct Bfly2 {
    static constexpr int radix = 2;
    template <int Dir, class Z>
    VREK_ALWAYS_INLINE void operator()(Z* x) const {
        Z a = x[0], b = x[1];
        x[0] = a + b;
        x[1] = a - b;
    }
};

struct Bfly3 {
    static constexpr int radix = 3;
    template <int Dir, class Z>
    VREK_ALWAYS_INLINE void operator()(Z* x) const {
        constexpr double half_sqrt3 = 0.86602540378443864676;
        Z t = x[1] + x[2];
        Z m = x[0] - scale(t, 0.5);
        Z d = scale(x[1] - x[2], half_sqrt3);
        x[0] = x[0] + t;
        x[1] = add_rot90<Dir>(m, d);
        x[2] = sub_rot90<Dir>(m, d);
    }
};

template <int Dir, class Z>
VREK_ALWAYS_INLINE void dft4(Z& x0, Z& x1, Z& x2, Z& x3) {
    Z t0 = x0 + x2, t1 = x0 - x2, t2 = x1 + x3, t3 = x1 - x3;
    x0 = t0 + t2;
    x2 = t0 - t2;
    x1 = add_rot90<Dir>(t1, t3);
    x3 = sub_rot90<Dir>(t1, t3);
}

struct Bfly4 {
    static constexpr int radix = 4;
    template <int Dir, class Z>
    VREK_ALWAYS_INLINE void operator()(Z* x) const {
        dft4<Dir>(x[0], x[1], x[2], x[3]);
    }
};

struct Bfly5 {
    static constexpr int radix = 5;
    template <int Dir, class Z>
    VREK_ALWAYS_INLINE void operator()(Z* x) const {
        constexpr double c1 = 0.30901699437494742410, c2 = -0.80901699437494742410;
        constexpr double s1 = 0.95105651629515357212, s2 = 0.58778525229247312917;
        Z s14 = x[1] + x[4], d14 = x[1] - x[4];
        Z s23 = x[2] + x[3], d23 = x[2] - x[3];
        Z a1 = x[0] + scale(s14, c1) + scale(s23, c2);
        Z a2 = x[0] + scale(s14, c2) + scale(s23, c1);
        Z b1 = scale(d14, s1) + scale(d23, s2);
        Z b2 = scale(d14, s2) - scale(d23, s1);
        x[0] = x[0] + s14 + s23;
        x[1] = add_rot90<Dir>(a1, b1);
        x[4] = sub_rot90<Dir>(a1, b1);
        x[2] = add_rot90<Dir>(a2, b2);
        x[3] = sub_rot90<Dir>(a2, b2);
    }
};

// Radix 8 as two radix-4 DFTs after one radix-2 split; the odd half's
// quarter turn of b2 is folded into its first butterflies.
template <int Dir, class Z>
VREK_ALWAYS_INLINE void dft8(Z* x) {
    constexpr double r = 0.70710678118654752440;
    Z a0 = x[0] + x[4], a1 = x[1] + x[5], a2 = x[2] + x[6], a3 = x[3] + x[7];
    Z b0 = x[0] - x[4], b1 = x[1] - x[5], b2 = x[2] - x[6], b3 = x[3] - x[7];
    b1 = scale(add_rot90<Dir>(b1, b1), r);
    b3 = scale(sub_rot90<Dir>(b3, b3), -r);
    dft4<Dir>(a0, a1, a2, a3);
    const Z u0 = add_rot90<Dir>(b0, b2), u1 = sub_rot90<Dir>(b0, b2);
    const Z v0 = b1 + b3, v1 = b1 - b3;
    x[0] = a0, x[2] = a1, x[4] = a2, x[6] = a3;
    x[1] = u0 + v0, x[5] = u0 - v0;
    x[3] = add_rot90<Dir>(u1, v1), x[7] = sub_rot90<Dir>(u1, v1);
}

struct Bfly8 {
    static constexpr int radix = 8;
    template <int Dir, class Z>
    VREK_ALWAYS_INLINE void operator()(Z* x) const {
        dft8<Dir>(x);
    }
};

// Radix 16 as two radix-8 DFTs after one radix-2 split.
struct Bfly16 {
    static constexpr int radix = 16;
    template <int Dir, class Z>
    VREK_ALWAYS_INLINE void operator()(Z* x) const {
        constexpr double r = 0.70710678118654752440;
        constexpr double c = 0.92387953251128675613, s = 0.38268343236508977173;  // cos, sin of pi/8
        Z a[8], b[8];
        for (int k = 0; k < 8; ++k) {
            a[k] = x[k] + x[k + 8];
            b[k] = x[k] - x[k + 8];
        }
        // b[k] *= exp(Dir i k pi / 8) = cos + Dir i sin
        b[1] = scale(b[1], c) + scale(rot90<Dir>(b[1]), s);
        b[2] = scale(b[2] + rot90<Dir>(b[2]), r);
        b[3] = scale(b[3], s) + scale(rot90<Dir>(b[3]), c);
        b[4] = rot90<Dir>(b[4]);
        b[5] = scale(rot90<Dir>(b[5]), c) - scale(b[5], s);
        b[6] = scale(rot90<Dir>(b[6]) - b[6], r);
        b[7] = scale(rot90<Dir>(b[7]), s) - scale(b[7], c);
        dft8<Dir>(a);
        dft8<Dir>(b);
        for (int j = 0; j < 8; ++j) {
            x[2 * j] = a[j];
            x[2 * j + 1] = b[j];
        }
    }
};

// Any odd radix P (P = 0: the radix is known only at run time) from its
// table cs[m] = exp(+2 pi i m / p), m = 0..p-1, pairing x[k] with x[p-k].
// GCC cannot see that a run-time radix is at least 3.
#pragma GCC diagnostic push
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
template <int P>
struct BflyOdd {
    static constexpr int radix = P;
    int p;
    const C* cs;
    template <int Dir, class Z>
    VREK_ALWAYS_INLINE void operator()(Z* x) const {
        constexpr int cap = P > 0 ? P : kMaxOddRadix;
        const int n = P > 0 ? P : p;
        const int h = (n - 1) / 2;
        Z s[cap / 2 + 1], d[cap / 2 + 1];
        Z y0 = x[0];
        for (int k = 1; k <= h; ++k) {
            s[k] = x[k] + x[n - k];
            d[k] = x[k] - x[n - k];
            y0 = y0 + s[k];
        }
        Z y[cap];
        for (int j = 1; j <= h; ++j) {
            Z a = x[0], b = zero_like(x[0]);
            int m = 0;
            for (int k = 1; k <= h; ++k) {
                m += j;
                if (m >= n) m -= n;
                a = a + scale(s[k], cs[m].r);
                b = b + scale(d[k], cs[m].i);
            }
            b = rot90<Dir>(b);
            y[j] = a + b;
            y[n - j] = a - b;
        }
        x[0] = y0;
        for (int j = 1; j < n; ++j) x[j] = y[j];
    }
};
#pragma GCC diagnostic pop

}  // namespace VREK_ISA
}  // namespace vrk::cx
