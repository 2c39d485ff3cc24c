// The one interface every executable piece of a one-dimensional transform
// implements: a map from n contiguous inputs to n contiguous outputs, for a
// single transform (double) or for a block of lanes (V2, V4, V8) at once.
#pragma once

#include <cstddef>

#include "cplx.h"

namespace vrk::cx {

// Index of a lane type in the kernel tables: 0 one transform, 1 V2, 2 V4,
// 3 V8.
template <class T>
constexpr int lane_slot() {
    if constexpr (Lanes<T>::count == 1)
        return 0;
    else if constexpr (Lanes<T>::count == 2)
        return 1;
    else if constexpr (Lanes<T>::count == 4)
        return 2;
    else
        return 3;
}

class Step {
public:
    virtual ~Step() = default;
    // in and out hold n elements; they differ unless in_place_ok().  work
    // holds work_size() elements of the same type.
    virtual void run(const cplx<double>* in, cplx<double>* out, cplx<double>* work) const = 0;
    virtual void run(const cplx<V2>* in, cplx<V2>* out, cplx<V2>* work) const = 0;
    virtual void run(const cplx<V4>* in, cplx<V4>* out, cplx<V4>* work) const = 0;
    virtual void run(const cplx<V8>* in, cplx<V8>* out, cplx<V8>* work) const = 0;
    virtual std::size_t work_size() const { return 0; }
    // The work that run() needs when in != out; at most work_size().
    virtual std::size_t work_size_apart() const { return work_size(); }
    virtual bool in_place_ok() const { return false; }
    // Steps that read and write strided data themselves, so that callers
    // need no gather buffer: run_strided() takes element strides (in place
    // when in == out and is == os).
    virtual bool strided_ok() const { return false; }
    virtual void run_strided(const C*, std::ptrdiff_t, C*, std::ptrdiff_t, C*) const {}
};

// Implements the four run() overloads with one template D::apply<T>.
template <class D>
class StepOf : public Step {
public:
    void run(const cplx<double>* in, cplx<double>* out, cplx<double>* work) const override {
        static_cast<const D*>(this)->apply(in, out, work);
    }
    void run(const cplx<V2>* in, cplx<V2>* out, cplx<V2>* work) const override {
        static_cast<const D*>(this)->apply(in, out, work);
    }
    void run(const cplx<V4>* in, cplx<V4>* out, cplx<V4>* work) const override {
        static_cast<const D*>(this)->apply(in, out, work);
    }
    void run(const cplx<V8>* in, cplx<V8>* out, cplx<V8>* work) const override {
        static_cast<const D*>(this)->apply(in, out, work);
    }
};

}  // namespace vrk::cx
