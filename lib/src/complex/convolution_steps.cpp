// Transforms of lengths with a large prime factor, computed as a cyclic
// convolution by shorter fast transforms: Bluestein (any n) and Rader
// (prime n).  Both run their convolution with one forward transform of the
// convolution length: the inverse is conj(F(conj z)), and the conjugations
// fold into the pointwise products.  The tables are built for the forward
// direction and shared with the backward plan, which computes
// conj(DFT(conj x)).
#include <type_traits>

#include "memory.h"
#include "pointwise.h"
#include "precise_dft.h"
#include "shared_tables.h"
#include "step_factory.h"
#include "threads.h"

namespace vrk::cx {

namespace {

// The elementwise loops of one long transform split among the call's
// threads, in parts that start at multiples of kPartAlign so that the
// vector kernels meet the same tails as in one serial loop.
constexpr long long kPartAlign = 16;
// An element costs six flops but, streamed from memory, takes as long as
// about this many flops of a transform.
constexpr double kFlopsPerElement = 24.0;

template <class F>
void in_parts(long long count, F&& f) {
    threads::parallel_for(threads::call_threads(), count, kPartAlign, threads::min_chunk_for(kFlopsPerElement),
                          [&](std::int64_t b, std::int64_t e, int) { f(b, e); });
}

// Everything a convolution step needs besides its inner engine.  Immutable
// once built; shared by both directions of one recipe.
struct ConvTables {
    Vector<C> chirp;          // Bluestein: exp(-pi i k^2 / n), k < n
    Vector<C> spectrum;       // F(kernel) / m: the inverse needs no scaling
    Vector<int> gather;       // Rader: g^q mod p
    Vector<int> scatter;      // Rader: g^-q mod p
};
using SharedConv = SharedTables<ConvTables>;

// The length-m spectrum, divided by m, of the kernel that fill(v, root)
// writes into v from root(k) = exp(+2 pi i k / modulus), 0 <= k < modulus:
// in long double where that is affordable, so that it adds no error of its
// own to the convolutions, else by the plan's own transform.
template <class Fill>
Vector<C> kernel_spectrum(long long m, long long modulus, Fill fill, const Engine& fwd) {
    if (precise_dft_affordable(m)) {
        const Vector<CL> roots = long_root_table(modulus);
        Vector<CL> v(static_cast<std::size_t>(m), CL{0.0L, 0.0L});
        fill(v.data(), [&](long long k) { return roots[k]; });
        return precise_dft(v, 1.0L / static_cast<long double>(m));
    }
    Vector<C> v(static_cast<std::size_t>(m), C{0.0, 0.0});
    fill(v.data(), [&](long long k) { return unit_root(k, modulus); });
    C* scratch = static_cast<C*>(vrek_malloc(fwd.scratch * sizeof(C)));
    fwd.execute(v.data(), v.data(), scratch);
    vrek_free(scratch);
    pointwise_ops().scale(v.data(), 1.0 / static_cast<double>(m), v.size());
    return v;
}

template <class T>
inline cplx<T> conj(const cplx<T>& a) {
    return {a.r, -a.i};
}

// Runs the shared part of both steps on one transform, in the forward sense.
class ConvolutionStep : public Step {
public:
    ConvolutionStep(int dir, const Engine& fwd, const SharedConv::Entry* t)
        : forward_(dir < 0), m_(fwd.n), fwd_(fwd), shared_(t), tables_(&t->value) {}
    ~ConvolutionStep() override { SharedConv::release(shared_); }
    std::size_t work_size() const override { return static_cast<std::size_t>(m_) + fwd_.scratch; }
    bool in_place_ok() const override { return true; }

protected:
    // F(conj(F(u) S)): the cyclic convolution of u with the kernel,
    // conjugated (the callers fold that conjugation into their last product).
    // The result lands in u or in sub's first m elements; returns which.
    // dc gets F(u)[0], the sum of u.
    template <class T>
    const cplx<T>* convolve(cplx<T>* u, cplx<T>* sub, cplx<T>& dc) const {
        const cplx<T>* f = fwd_.execute_between(u, sub);
        dc = f[0];
        mul_conj_spectrum(f, u);
        return fwd_.execute_between(u, sub);
    }

    const bool forward_;
    const long long m_;
    const Engine& fwd_;
    const SharedConv::Entry* shared_;
    const ConvTables* tables_;

private:
    // u = conj(f S); f may be u.
    void mul_conj_spectrum(const C* f, C* u) const {
        const C* s = tables_->spectrum.data();
        in_parts(m_, [&](long long b, long long e) {
            pointwise_ops().mul[1][1](u + b, f + b, s + b, static_cast<std::size_t>(e - b));
        });
    }
    template <class V>
    void mul_conj_spectrum(const cplx<V>* f, cplx<V>* u) const {
        const C* s = tables_->spectrum.data();
        for (long long k = 0; k < m_; ++k) u[k] = conj(mul(f[k], s[k]));
    }
};

// X[j] = c_j sum_k (x_k c_k) conj(c_{j-k}) with c_k = exp(-pi i k^2 / n).
class BluesteinStep final : public ConvolutionStep {
public:
    BluesteinStep(long long n, int dir, const Engine& fwd, const SharedConv::Entry* t)
        : ConvolutionStep(dir, fwd, t), n_(n) {}

    void run(const C* in, C* out, C* work) const override { apply(in, out, work); }
    void run(const cplx<V2>* in, cplx<V2>* out, cplx<V2>* work) const override { apply(in, out, work); }
    void run(const cplx<V4>* in, cplx<V4>* out, cplx<V4>* work) const override { apply(in, out, work); }
    void run(const cplx<V8>* in, cplx<V8>* out, cplx<V8>* work) const override { apply(in, out, work); }

    static void build(ConvTables& t, long long n, long long m, const Engine& fwd) {
        t.chirp.resize(static_cast<std::size_t>(n));
        // k^2 mod 2n, in exact integers, keeps the angle exact; (n-k)^2 = k^2 + n^2
        // (mod 2n), so the second half is the first, negated for odd n.
        for (long long k = 0, q = 0; 2 * k <= n; ++k) {
            t.chirp[k] = unit_root(-q, 2 * n);
            q += 2 * k + 1;  // (k+1)^2 = k^2 + 2k + 1, with 2k + 1 < 2n
            if (q >= 2 * n) q -= 2 * n;
        }
        for (long long k = n / 2 + 1; k < n; ++k) {
            C c = t.chirp[n - k];
            t.chirp[k] = (n % 2) ? C{-c.r, -c.i} : c;
        }
        // The kernel conj(c_k) at k and m - k, from the same exact angles.
        auto kernel = [n, m](auto* v, auto root) {
            for (long long k = 0, q = 0; k < n; ++k) {
                v[k] = root(q);
                if (k > 0) v[m - k] = v[k];
                q += 2 * k + 1;
                if (q >= 2 * n) q -= 2 * n;
            }
        };
        t.spectrum = kernel_spectrum(m, 2 * n, kernel, fwd);
    }

private:
    template <class T>
    void apply(const cplx<T>* in, cplx<T>* out, cplx<T>* work) const {
        cplx<T>* u = work;
        const C* c = tables_->chirp.data();
        if (forward_)
            chirp_in<false>(in, c, u);
        else
            chirp_in<true>(in, c, u);
        for (long long k = n_; k < m_; ++k) u[k] = {T{}, T{}};
        cplx<T> dc;
        const cplx<T>* w = convolve(u, work + m_, dc);
        if (forward_)
            chirp_out<false>(w, c, out);
        else
            chirp_out<true>(w, c, out);
    }
    // u = x c (forward) or conj(x) c (backward).
    template <bool Back>
    void chirp_in(const C* in, const C* c, C* u) const {
        in_parts(n_, [&](long long b, long long e) {
            pointwise_ops().mul[Back][0](u + b, in + b, c + b, static_cast<std::size_t>(e - b));
        });
    }
    template <bool Back, class V>
    void chirp_in(const cplx<V>* in, const C* c, cplx<V>* u) const {
        for (long long k = 0; k < n_; ++k) u[k] = mul(Back ? conj(in[k]) : in[k], c[k]);
    }
    // out = c conj(w) (forward) or conj(c) w (backward): conj of the
    // convolution, times the chirp, conjugated once more for backward.
    template <bool Back>
    void chirp_out(const C* w, const C* c, C* out) const {
        in_parts(n_, [&](long long b, long long e) {
            pointwise_ops().mul[!Back][Back](out + b, w + b, c + b, static_cast<std::size_t>(e - b));
        });
    }
    template <bool Back, class V>
    void chirp_out(const cplx<V>* w, const C* c, cplx<V>* out) const {
        for (long long j = 0; j < n_; ++j) out[j] = Back ? mulc(w[j], c[j]) : mul(conj(w[j]), c[j]);
    }

    long long n_;
};

long long mul_mod(long long a, long long b, long long p) {
    return static_cast<long long>((static_cast<unsigned long long>(a) * static_cast<unsigned long long>(b)) %
                                  static_cast<unsigned long long>(p));
}

long long pow_mod(long long a, long long e, long long p) {
    long long r = 1 % p;
    for (a %= p; e > 0; e >>= 1) {
        if (e & 1) r = mul_mod(r, a, p);
        a = mul_mod(a, a, p);
    }
    return r;
}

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
class RaderStep final : public ConvolutionStep {
public:
    RaderStep(int dir, const Engine& fwd, const SharedConv::Entry* t) : ConvolutionStep(dir, fwd, t) {}

    void run(const C* in, C* out, C* work) const override { apply(in, out, work); }
    void run(const cplx<V2>* in, cplx<V2>* out, cplx<V2>* work) const override { apply(in, out, work); }
    void run(const cplx<V4>* in, cplx<V4>* out, cplx<V4>* work) const override { apply(in, out, work); }
    void run(const cplx<V8>* in, cplx<V8>* out, cplx<V8>* work) const override { apply(in, out, work); }

    static void build(ConvTables& t, long long p, const Engine& fwd) {
        const long long len = p - 1;
        t.gather.resize(static_cast<std::size_t>(len));
        t.scatter.resize(static_cast<std::size_t>(len));
        long long g = primitive_root(p);
        long long ginv = pow_mod(g, p - 2, p);
        long long a = 1, b = 1;
        for (long long q = 0; q < len; ++q) {
            t.gather[q] = static_cast<int>(a);
            t.scatter[q] = static_cast<int>(b);
            a = mul_mod(a, g, p);
            b = mul_mod(b, ginv, p);
        }
        // g^((p-1)/2) = -1 (p is an odd prime): the second half of the kernel
        // conjugates the first.
        const int* scatter = t.scatter.data();
        auto kernel = [len, p, scatter](auto* v, auto root) {
            const long long half = len / 2;
            for (long long q = 0; q < half; ++q) {
                v[q] = root(p - scatter[q]);
                v[q + half] = conj(v[q]);
            }
        };
        t.spectrum = kernel_spectrum(len, p, kernel, fwd);
    }

private:
    // Forward: u = x[g^q], out[g^-s] = x0 + conj(w[s]).  Backward computes
    // conj(forward(conj x)): u = conj(x[g^q]), out[g^-s] = x0 + w[s].
    template <class T>
    void apply(const cplx<T>* in, cplx<T>* out, cplx<T>* work) const {
        const long long len = m_;
        const int* gather = tables_->gather.data();
        const int* scatter = tables_->scatter.data();
        cplx<T>* u = work;
        const cplx<T> x0 = in[0];
        each<T>(len, [&](long long b, long long e) {
            if (forward_)
                for (long long q = b; q < e; ++q) u[q] = in[gather[q]];
            else
                for (long long q = b; q < e; ++q) u[q] = conj(in[gather[q]]);
        });
        cplx<T> sum;
        const cplx<T>* w = convolve(u, work + len, sum);
        out[0] = x0 + (forward_ ? sum : conj(sum));
        each<T>(len, [&](long long b, long long e) {
            if (forward_)
                for (long long s = b; s < e; ++s) out[scatter[s]] = x0 + conj(w[s]);
            else
                for (long long s = b; s < e; ++s) out[scatter[s]] = x0 + w[s];
        });
    }

    // Single transforms (scalar lanes) split the loop; lane blocks belong
    // to batches, which are split already.
    template <class T, class F>
    static void each(long long count, F&& f) {
        if constexpr (std::is_same_v<T, double>)
            in_parts(count, f);
        else
            f(0LL, count);
    }
};

}  // namespace

Step* make_bluestein_step(const Recipe& r, int dir, const Engine& fwd) {
    const long long n = r.params[0], m = fwd.n;
    auto t = SharedConv::acquire(recipe_to_text(r), [&](ConvTables& x) { BluesteinStep::build(x, n, m, fwd); });
    return make_object<BluesteinStep>(n, dir, fwd, t);
}

Step* make_rader_step(const Recipe& r, int dir, const Engine& fwd) {
    const long long p = r.params[0];
    auto t = SharedConv::acquire(recipe_to_text(r), [&](ConvTables& x) { RaderStep::build(x, p, fwd); });
    return make_object<RaderStep>(dir, fwd, t);
}

}  // namespace vrk::cx
