// Transforms of lengths with a large prime factor, computed as a cyclic
// convolution by shorter fast transforms: Bluestein (any n) and Rader
// (prime n).
#include "memory.h"
#include "step_factory.h"

namespace vrk::cx {

namespace {

// The length-m spectrum of the kernel v, divided by m so that the inverse
// transform needs no scaling.
Vector<C> kernel_spectrum(const Vector<C>& v, const Engine& fwd) {
    // v must hold exactly fwd.n values, because execute() takes its length from the engine and not
    // from the vector. The scaling is needed because a forward and then a backward transform
    // multiply the data by m.
    std::size_t m = v.size();
    Vector<C> spectrum(m);
    Vector<C> scratch(fwd.scratch);
    fwd.execute(v.data(), spectrum.data(), scratch.data());
    double inv = 1.0 / static_cast<double>(m);
    for (auto& z : spectrum) z = scale(z, inv);
    return spectrum;
}

template <class T>
inline cplx<T> zero() {
    return {T{}, T{}};
}

// X[j] = a_j sum_k (x_k a_k) conj(a_{j-k}) with a_k = exp(dir pi i k^2 / n).
class BluesteinStep final : public StepOf<BluesteinStep> {
public:
    // The formula rests on jk = (j^2 + k^2 - (j-k)^2) / 2, which turns the transform into a
    // convolution with the conjugate chirp. The direction enters through the chirp alone, so fwd
    // and bwd keep their roles for either sign of dir.
    BluesteinStep(long long n, int dir, const Engine& fwd, const Engine& bwd)
        : n_(n), m_(fwd.n), fwd_(fwd), bwd_(bwd), chirp_(static_cast<std::size_t>(n)) {
        for (long long k = 0; k < n; ++k) {
            // k^2 mod 2n in 64 bits: the angle pi k^2 / n stays exact.
            long long q = static_cast<long long>((static_cast<unsigned long long>(k) * k) % (2ull * n));
            chirp_[k] = unit_root(dir > 0 ? q : -q, 2 * n);
        }
        Vector<C> v(static_cast<std::size_t>(m_), C{0.0, 0.0});
        // The kernel is even in k, so index -k wraps to m - k. With m >= 2n-1 the two halves never
        // meet: for n = 3, m = 5 they fill 0, 1, 2 and 4, 3. A shorter m would overwrite entries
        // and corrupt the result.
        for (long long k = 0; k < n; ++k) {
            C c = {chirp_[k].r, -chirp_[k].i};
            v[k] = c;
            if (k > 0) v[m_ - k] = c;
        }
        spectrum_ = kernel_spectrum(v, fwd_);
    }

    // work holds the m_ convolution values first and the inner engines' scratch after them. All of
    // in is consumed by the first loop and out is written only by the last, which is what lets
    // in_place_ok() return true.
    template <class T>
    void apply(const cplx<T>* in, cplx<T>* out, cplx<T>* work) const {
        cplx<T>* u = work;
        cplx<T>* sub = work + m_;
        for (long long k = 0; k < n_; ++k) u[k] = mul(in[k], chirp_[k]);
        // The padding must be cleared on each call, since work still holds values from earlier use
        // and they would enter the convolution.
        for (long long k = n_; k < m_; ++k) u[k] = zero<T>();
        fwd_.execute(u, u, sub);
        for (long long k = 0; k < m_; ++k) u[k] = mul(u[k], spectrum_[k]);
        bwd_.execute(u, u, sub);
        for (long long j = 0; j < n_; ++j) out[j] = mul(u[j], chirp_[j]);
    }
    std::size_t work_size() const override {
        // The inner engines run one after the other and share one scratch area, so the larger need
        // is enough.
        return static_cast<std::size_t>(m_) + (fwd_.scratch > bwd_.scratch ? fwd_.scratch : bwd_.scratch);
    }
    bool in_place_ok() const override { return true; }

private:
    long long n_, m_;
    // Only references are kept: both engines must outlive the step.
    const Engine& fwd_;
    const Engine& bwd_;
    Vector<C> chirp_;
    Vector<C> spectrum_;
};

// Exact while the product fits in 64 unsigned bits, which operands below 2^32 guarantee.
long long mul_mod(long long a, long long b, long long p) {
    return static_cast<long long>((static_cast<unsigned long long>(a) * static_cast<unsigned long long>(b)) %
                                  static_cast<unsigned long long>(p));
}

// Square and multiply, from the lowest bit of e up. For 3^5 mod 7, r goes 1, 3, 5 while a goes 3,
// 2, 4, 2.
long long pow_mod(long long a, long long e, long long p) {
    long long r = 1 % p;
    for (a %= p; e > 0; e >>= 1) {
        if (e & 1) r = mul_mod(r, a, p);
        a = mul_mod(a, a, p);
    }
    return r;
}

// Expects a prime p. g generates all nonzero residues exactly when g^((p-1)/f) != 1 for each prime
// factor f of p-1. For p = 7 the factors are 2 and 3: g = 2 fails as 2^3 = 1 mod 7, and g = 3
// passes.
long long primitive_root(long long p) {
    long long factors[64];
    int count = 0;
    long long rest = p - 1;
    for (long long f = 2; f * f <= rest; ++f)
        if (rest % f == 0) {
            factors[count++] = f;
            while (rest % f == 0) rest /= f;
        }
    if (rest > 1) factors[count++] = rest;
    for (long long g = 2; g < p; ++g) {
        bool ok = true;
        for (int i = 0; i < count && ok; ++i) ok = pow_mod(g, (p - 1) / factors[i], p) != 1;
        if (ok) return g;
    }
    return 1;  // p == 2
}

// With k = g^q and j = g^-s: X[g^-s] = x_0 + sum_q x_{g^q} w^(g^(q-s)),
// a cyclic convolution of length p-1.
class RaderStep final : public StepOf<RaderStep> {
public:
    RaderStep(long long p, int dir, const Engine& fwd, const Engine& bwd)
        : p_(p), fwd_(fwd), bwd_(bwd), gather_(static_cast<std::size_t>(p - 1)),
          scatter_(static_cast<std::size_t>(p - 1)) {
        long long g = primitive_root(p);
        // By Fermat's little theorem g^(p-2) is the inverse of g. For p = 7, g = 3 and ginv = 5,
        // so gather_ becomes 1, 3, 2, 6, 4, 5 and scatter_ 1, 5, 4, 6, 2, 3.
        long long ginv = pow_mod(g, p - 2, p);
        long long a = 1, b = 1;
        Vector<C> kernel(static_cast<std::size_t>(p - 1));
        for (long long q = 0; q < p - 1; ++q) {
            gather_[q] = a;
            scatter_[q] = b;
            kernel[q] = unit_root(dir > 0 ? b : -b, p);
            a = mul_mod(a, g, p);
            b = mul_mod(b, ginv, p);
        }
        spectrum_ = kernel_spectrum(kernel, fwd_);
    }

    template <class T>
    void apply(const cplx<T>* in, cplx<T>* out, cplx<T>* work) const {
        const long long len = p_ - 1;
        cplx<T>* u = work;
        cplx<T>* sub = work + len;
        // Saved first because out may be the same array as in, and out[0] is written before x0 is
        // last used.
        cplx<T> x0 = in[0];
        for (long long q = 0; q < len; ++q) u[q] = in[gather_[q]];
        fwd_.execute(u, u, sub);
        // Element 0 of the forward transform is the plain sum of x_1 .. x_{p-1}, so adding x0
        // gives X[0]. It must be taken before the next loop multiplies u[0] by the spectrum.
        cplx<T> total = x0 + u[0];
        for (long long q = 0; q < len; ++q) u[q] = mul(u[q], spectrum_[q]);
        bwd_.execute(u, u, sub);
        out[0] = total;
        for (long long s = 0; s < len; ++s) out[scatter_[s]] = x0 + u[s];
    }
    std::size_t work_size() const override {
        return static_cast<std::size_t>(p_ - 1) + (fwd_.scratch > bwd_.scratch ? fwd_.scratch : bwd_.scratch);
    }
    bool in_place_ok() const override { return true; }

private:
    long long p_;
    const Engine& fwd_;
    const Engine& bwd_;
    Vector<long long> gather_;   // g^q mod p
    Vector<long long> scatter_;  // g^-q mod p
    Vector<C> spectrum_;
};

}  // namespace

Step* make_bluestein_step(long long n, int dir, const Engine& fwd, const Engine& bwd) {
    return make_object<BluesteinStep>(n, dir, fwd, bwd);
}

Step* make_rader_step(long long p, int dir, const Engine& fwd, const Engine& bwd) {
    return make_object<RaderStep>(p, dir, fwd, bwd);
}

}  // namespace vrk::cx
