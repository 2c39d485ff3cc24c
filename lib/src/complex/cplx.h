// The complex value type the kernels compute with.  T is either double (one
// transform) or a vector of doubles holding the same element of several
// transforms side by side (the batched path); twiddles stay cplx<double>.
#pragma once

#include <cstddef>

namespace vrk::cx {

// Lanes of the batched path.  Built with GCC vector extensions: without
// wider instruction sets the compiler splits them into SSE2 halves.
typedef double V2 __attribute__((vector_size(16)));
typedef double V4 __attribute__((vector_size(32)));
// The eighths of one transform (two_pass.h), and the lanes of batches where
// the 512-bit kernels run.
typedef double V8 __attribute__((vector_size(64)));

template <class T>
struct Lanes {
    static constexpr int count = 1;
};
template <>
struct Lanes<V2> {
    static constexpr int count = 2;
};
template <>
struct Lanes<V4> {
    static constexpr int count = 4;
};
template <>
struct Lanes<V8> {
    static constexpr int count = 8;
};

template <class T>
struct cplx {
    T r, i;
};

using C = cplx<double>;
static_assert(sizeof(C) == 16);

// Butterflies and codelets must inline into their callers however large
// those get: a call would pass the values through memory.
// The lambdas they pass to static_for as well: in a file of many kernels
// GCC otherwise stops inlining them and calls each one.
#if defined(__GNUC__)
#define VREK_ALWAYS_INLINE __attribute__((always_inline)) inline
#define VREK_INLINE_LAMBDA __attribute__((always_inline))
#else
#define VREK_ALWAYS_INLINE inline
#define VREK_INLINE_LAMBDA
#endif

// Functions live in an inline namespace named after the instruction set
// they are compiled for, so that a file built for wider vectors can
// instantiate the same templates without clashing with the baseline ones.
#ifndef VREK_ISA
#define VREK_ISA isa_base
#endif
inline namespace VREK_ISA {

template <class T>
inline cplx<T> operator+(const cplx<T>& a, const cplx<T>& b) {
    return {a.r + b.r, a.i + b.i};
}
template <class T>
inline cplx<T> operator-(const cplx<T>& a, const cplx<T>& b) {
    return {a.r - b.r, a.i - b.i};
}
template <class T>
inline cplx<T> scale(const cplx<T>& a, double s) {
    return {a.r * s, a.i * s};
}

// a * w for a data value a and a twiddle w.
template <class T>
inline cplx<T> mul(const cplx<T>& a, const C& w) {
    return {a.r * w.r - a.i * w.i, a.r * w.i + a.i * w.r};
}
// a * conj(w).
template <class T>
inline cplx<T> mulc(const cplx<T>& a, const C& w) {
    return {a.r * w.r + a.i * w.i, a.i * w.r - a.r * w.i};
}
// Twiddles are stored as exp(+2 pi i k / n); Dir < 0 uses their conjugates.
template <int Dir, class T>
inline cplx<T> twiddle(const cplx<T>& a, const C& w) {
    if constexpr (Dir > 0)
        return mul(a, w);
    else
        return mulc(a, w);
}
// a * (Dir * i): a quarter turn in the transform's direction.
template <int Dir, class T>
inline cplx<T> rot90(const cplx<T>& a) {
    if constexpr (Dir > 0)
        return {-a.i, a.r};
    else
        return {a.i, -a.r};
}
template <class T>
inline cplx<T> zero_like(const cplx<T>&) {
    return {T{}, T{}};
}
// Product of two data values (used by convolutions).
template <class T>
inline cplx<T> mul_data(const cplx<T>& a, const cplx<T>& b) {
    return {a.r * b.r - a.i * b.i, a.r * b.i + a.i * b.r};
}

}  // namespace VREK_ISA
}  // namespace vrk::cx
