// One Stockham pass of radix R on a transform split as n = l1 * R * ido:
// reads cc(i, j, k) = cc[i + ido (j + R k)], writes
// ch(i, k, j) = ch[i + ido (k + l1 j)] = DFT_R(cc(i, ., k))[j] * w^(j l1 i),
// with w = exp(Dir 2 pi i / n).
#pragma once

#include <cstddef>

#include "butterflies.h"

namespace vrk::cx {

inline namespace VREK_ISA {

// Twiddles w^(j l1 i) (stored with the + sign) for i = 0..ido-1, in blocks
// of two consecutive i, so that a vector kernel loads both with one load:
// wa[((i/2)(R-1) + j-1) 2 + i%2].  Odd ido pads the last block with ones.
inline std::size_t twiddle_index(std::size_t i, int j, int R) {
    return (((i >> 1) * static_cast<std::size_t>(R - 1) + static_cast<std::size_t>(j - 1)) << 1) + (i & 1);
}
inline std::size_t twiddle_count(std::size_t ido, int R) {
    return ((ido + 1) / 2) * static_cast<std::size_t>(R - 1) * 2;
}

template <class B>
inline int radix_of(const B& bf) {
    if constexpr (B::radix > 0)
        return B::radix;
    else
        return bf.p;
}

template <class B>
constexpr int radix_capacity() {
    return B::radix > 0 ? B::radix : kMaxOddRadix;
}

// The plain pass, for any complex value type built on cplx<T>.
template <int Dir, class B, class T>
void stockham_pass(const B& bf, std::size_t ido, std::size_t l1, const cplx<T>* __restrict cc,
                   cplx<T>* __restrict ch, const C* __restrict wa) {
    constexpr int cap = radix_capacity<B>();
    const int R = radix_of(bf);
    const std::size_t jump = ido * l1;
    for (std::size_t k = 0; k < l1; ++k) {
        const cplx<T>* src = cc + ido * R * k;
        cplx<T>* dst = ch + ido * k;
        {
            cplx<T> x[cap];
            for (int j = 0; j < R; ++j) x[j] = src[ido * j];
            bf.template operator()<Dir>(x);
            for (int j = 0; j < R; ++j) dst[jump * j] = x[j];
        }
        for (std::size_t i = 1; i < ido; ++i) {
            cplx<T> x[cap];
            for (int j = 0; j < R; ++j) x[j] = src[i + ido * j];
            bf.template operator()<Dir>(x);
            dst[i] = x[0];
            for (int j = 1; j < R; ++j) dst[i + jump * j] = twiddle<Dir>(x[j], wa[twiddle_index(i, j, R)]);
        }
    }
}

}  // namespace VREK_ISA
}  // namespace vrk::cx
