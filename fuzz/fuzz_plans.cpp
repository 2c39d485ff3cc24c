// Plan creation and execution from fuzzed parameters: complex or real, one-
// or multi-dimensional, flags, strides (negative ones too), distances,
// howmany, in place or not, generic or specific.  Every result is checked
// against a long-double DFT, and every element outside the described
// layout must keep its marker, through planning and execution.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <vrek/rvrek.h>
#include <vrek/vrek.h>

#include "reference_dft.h"

namespace {

using fuzzref::LComplex;
using i64 = long long;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "fuzz_plans: %s\n", what);
    std::abort();
}

class Bytes {
public:
    Bytes(const uint8_t* p, size_t n) : p_(p), n_(n) {}
    unsigned next() {
        if (!n_) return 0;
        --n_;
        return *p_++;
    }
    int below(int bound) { return static_cast<int>((next() | next() << 8) % static_cast<unsigned>(bound)); }
    bool flag() { return next() & 1; }

private:
    const uint8_t* p_;
    size_t n_;
};

// Where element j of transform t lies: t * dist + j * stride, in elements
// of the view's type (complex or double), for j < count.  `row_pad` spreads
// the elements of the padded in-place real layout: element j of a row of
// `row` elements sits at (j / row) * pitch + j % row before the stride.
struct View {
    i64 count = 0, stride = 1, dist = 0;
    i64 row = 0, pitch = 0;  // pitch 0: no padding
    int howmany = 1;
    i64 index(int t, i64 j) const {
        const i64 e = pitch ? (j / row) * pitch + j % row : j;
        return t * dist + e * stride;
    }
};

// A buffer of doubles with room around a view (or two views in place), a
// marker in every element, and the offset at which index 0 sits.
struct Buffer {
    std::vector<double> d;
    i64 origin = 0;
    static constexpr i64 kGuard = 16;

    void cover(const View& v, int width) {  // width: doubles per element
        i64 lo = 0, hi = 0;
        for (int t = 0; t < v.howmany; ++t)
            for (i64 j : {i64{0}, v.count - 1}) {
                lo = std::min(lo, v.index(t, j) * width);
                hi = std::max(hi, v.index(t, j) * width + width - 1);
            }
        lo_ = std::min(lo_, lo);
        hi_ = std::max(hi_, hi);
    }
    void allocate() {
        origin = kGuard - lo_;
        d.resize(static_cast<size_t>(hi_ - lo_ + 1 + 2 * kGuard));
        for (size_t i = 0; i < d.size(); ++i) d[i] = marker(i);
        touched.assign(d.size(), false);
    }
    double* at(i64 i) { return &d[static_cast<size_t>(origin + i)]; }
    static double marker(size_t i) { return 1.0e300 + static_cast<double>(i) * 1.0e285; }

    // Elements a call may change; the rest must keep their markers.
    std::vector<bool> touched;
    void may_change(const View& v, int width) {
        for (int t = 0; t < v.howmany; ++t)
            for (i64 j = 0; j < v.count; ++j)
                for (int w = 0; w < width; ++w) touched[static_cast<size_t>(origin + v.index(t, j) * width + w)] = true;
    }
    void check_markers(const char* when) const {
        for (size_t i = 0; i < d.size(); ++i)
            if (!touched[i] && std::memcmp(&d[i], &marker_ref(i), sizeof(double)) != 0) {
                std::fprintf(stderr, "element %lld outside the layout changed %s\n",
                             static_cast<long long>(i) - origin, when);
                fail("write outside the layout");
            }
    }

private:
    static const double& marker_ref(size_t i) {
        static thread_local double m;
        m = marker(i);
        return m;
    }
    i64 lo_ = 0, hi_ = 0;
};

// The input and output buffers around their views (width: doubles per
// element); in place, one buffer holds both views.  Planning and execution
// may change the elements of the views only.
struct Arrays {
    Buffer in, out;
    bool in_place;
    Arrays(const View& vi, int wi, const View& vo, int wo, bool inplace) : in_place(inplace) {
        in.cover(vi, wi);
        if (in_place) {
            in.cover(vo, wo);
        } else {
            out.cover(vo, wo);
            out.allocate();
            out.may_change(vo, wo);
        }
        in.allocate();
        in.may_change(vi, wi);
        if (in_place) in.may_change(vo, wo);
    }
    Buffer& result() { return in_place ? in : out; }
    double* in_data() { return in.at(0); }
    double* out_data() { return in_place ? nullptr : out.at(0); }
    void check_markers(const char* when) const {
        in.check_markers(when);
        if (!in_place) out.check_markers(when);
    }
};

// Stride and distance of one side: blocked (transforms one after another,
// perhaps with a gap) or interleaved (|stride| >= howmany, distance +-1).
void choose_layout(Bytes& in, View& v, i64 span) {
    i64 s = 1 + in.below(4);
    const bool interleaved = in.flag();
    if (interleaved && s < v.howmany) s = v.howmany;
    const bool negative_stride = in.flag(), negative_dist = in.flag();
    v.stride = negative_stride ? -s : s;
    const i64 dist = interleaved ? 1 : span * s + in.below(3);
    v.dist = negative_dist ? -dist : dist;
}

constexpr long long kMaxPoints = 2048;

struct Problem {
    int kind;  // 0 complex 1-D, 1 complex nd, 2 real 1-D, 3 real nd
    std::vector<int> dims;
    i64 total = 1;
    int dir, flags, howmany;
    bool specific, in_place;
};

Problem decode(Bytes& in) {
    Problem p;
    p.kind = in.below(4);
    const bool nd = p.kind == 1 || p.kind == 3;
    if (!nd) {
        p.dims = {1 + in.below(in.flag() ? 600 : 64)};
    } else {
        const int rank = 1 + in.below(p.kind == 3 ? 3 : 4);
        for (int k = 0; k < rank; ++k) p.dims.push_back(1 + in.below(k == rank - 1 ? 24 : 12));
        // At most kMaxPoints points, so that the reference stays quick.
        for (int k = 0; k < rank; ++k) {
            long long total = 1;
            for (int d : p.dims) total *= d;
            if (total <= kMaxPoints) break;
            p.dims[k] = 1 + p.dims[k] % 3;
        }
    }
    for (int d : p.dims) p.total *= d;
    p.dir = in.flag() ? VREK_FORWARD : VREK_BACKWARD;
    const unsigned f = in.next();
    p.in_place = f & 2;
    p.flags = (p.in_place ? VREK_IN_PLACE : 0) | (f & 4 ? VREK_FLAG_128 : 0) | (f & 8 ? VREK_FORCE_BUFFERED : 0) |
              (f & 16 ? VREK_NO_BATCHING : 0);
    // MEASURE times candidates: only on short transforms, to keep inputs quick.
    if ((f & 1) && p.total <= 256) p.flags |= VREK_MEASURE;
    p.specific = f & 32;
    p.howmany = 1 + in.below(4);
    return p;
}

void fill_random(double* x, std::vector<double>& copy, i64 count, unsigned seed) {
    uint32_t s = seed * 2654435761u + 1;
    for (i64 k = 0; k < count; ++k) {
        s = s * 1664525u + 1013904223u;
        copy[k] = x[k] = static_cast<double>(s >> 8) / 8388608.0 - 1.0;
    }
}

// ---- complex, one- and multi-dimensional ----

void run_complex(const Problem& p, Bytes& in) {
    View vi, vo;
    vi.count = vo.count = p.total;
    vi.howmany = vo.howmany = p.howmany;
    choose_layout(in, vi, p.total);
    if (p.in_place)
        vo = vi;
    else
        choose_layout(in, vo, p.total);
    Arrays arrays(vi, 2, vo, 2, p.in_place);
    Buffer& bi = arrays.in;
    Buffer& out = arrays.result();
    auto* cin = reinterpret_cast<vrek_complex*>(arrays.in_data());
    auto* cout = reinterpret_cast<vrek_complex*>(arrays.out_data());
    const bool nd = p.kind == 1;
    const int rank = static_cast<int>(p.dims.size());
    const int n = p.dims[0];
    vrek_plan plan1 = nullptr;
    vreknd_plan plannd = nullptr;
    const int is = static_cast<int>(vi.stride), os = static_cast<int>(vo.stride);
    if (nd)
        plannd = p.specific ? vreknd_create_plan_specific(rank, p.dims.data(), p.dir, p.flags, cin, is, cout, os)
                            : vreknd_create_plan(rank, p.dims.data(), p.dir, p.flags);
    else
        plan1 = p.specific ? vrek_create_plan_specific(n, p.dir, p.flags, cin, is, cout, os)
                           : vrek_create_plan(n, p.dir, p.flags);
    if (!plan1 && !plannd) fail("no complex plan");

    // Planning may use the caller's arrays, but only within their layouts.
    arrays.check_markers("by planning");

    std::vector<double> data(2 * p.total * p.howmany);
    std::vector<LComplex> want(p.total * p.howmany);
    std::vector<double> x(2 * p.total);
    const unsigned seed = in.next();
    for (int t = 0; t < p.howmany; ++t) {
        fill_random(x.data(), x, 2 * p.total, seed + t);
        std::vector<LComplex> a(p.total);
        for (i64 j = 0; j < p.total; ++j) {
            *bi.at(2 * vi.index(t, j)) = x[2 * j];
            *bi.at(2 * vi.index(t, j) + 1) = x[2 * j + 1];
            a[j] = {x[2 * j], x[2 * j + 1]};
        }
        fuzzref::dft_nd(a, p.dims, p.dir);
        std::copy(a.begin(), a.end(), want.begin() + t * p.total);
    }
    const std::vector<double> input_before = bi.d;

    if (nd)
        vreknd(plannd, p.howmany, cin, is, static_cast<int>(vi.dist), cout, os, static_cast<int>(vo.dist));
    else
        vrek(plan1, p.howmany, cin, is, static_cast<int>(vi.dist), cout, os, static_cast<int>(vo.dist));

    fuzzref::ErrorCheck err;
    for (int t = 0; t < p.howmany; ++t)
        for (i64 j = 0; j < p.total; ++j) {
            err.add(*out.at(2 * vo.index(t, j)), want[t * p.total + j].re);
            err.add(*out.at(2 * vo.index(t, j) + 1), want[t * p.total + j].im);
        }
    err.expect_close("complex transform");
    arrays.check_markers("by the transform");
    if (!p.in_place && bi.d != input_before) fail("an out-of-place transform changed its input");
    if (nd)
        vreknd_destroy_plan(plannd);
    else
        vrek_destroy_plan(plan1);
}

// ---- real, one-dimensional (half-complex layout) ----

void run_real_1d(const Problem& p, Bytes& in) {
    const int n = p.dims[0];
    View vi, vo;
    vi.count = vo.count = n;
    vi.howmany = vo.howmany = p.howmany;
    choose_layout(in, vi, n);
    if (p.in_place)
        vo = vi;
    else
        choose_layout(in, vo, n);
    Arrays arrays(vi, 1, vo, 1, p.in_place);
    Buffer& bi = arrays.in;
    Buffer& out = arrays.result();
    double* rin = arrays.in_data();
    double* rout = arrays.out_data();
    const int is = static_cast<int>(vi.stride), os = static_cast<int>(vo.stride);
    rvrek_plan plan = p.specific ? rvrek_create_plan_specific(n, p.dir, p.flags, rin, is, rout, os)
                                 : rvrek_create_plan(n, p.dir, p.flags);
    if (!plan) fail("no real plan");
    arrays.check_markers("by planning");

    std::vector<long double> want(static_cast<size_t>(n) * p.howmany);
    std::vector<double> x(n);
    const unsigned seed = in.next();
    for (int t = 0; t < p.howmany; ++t) {
        fill_random(x.data(), x, n, seed + t);
        for (i64 j = 0; j < n; ++j) *bi.at(vi.index(t, j)) = x[j];
        std::vector<LComplex> a(n);
        if (p.dir == VREK_FORWARD) {
            for (i64 j = 0; j < n; ++j) a[j] = {x[j], 0};
        } else {  // x is a half-complex spectrum: unpack it whole
            a[0] = {x[0], 0};
            for (i64 k = 1; 2 * k < n; ++k) {
                a[k] = {x[k], x[n - k]};
                a[n - k] = {x[k], -x[n - k]};
            }
            if (n % 2 == 0 && n > 1) a[n / 2] = {x[n / 2], 0};
        }
        fuzzref::dft_nd(a, {n}, p.dir);
        long double* w = &want[static_cast<size_t>(t) * n];
        if (p.dir == VREK_FORWARD) {
            w[0] = a[0].re;
            for (i64 k = 1; 2 * k < n; ++k) {
                w[k] = a[k].re;
                w[n - k] = a[k].im;
            }
            if (n % 2 == 0 && n > 1) w[n / 2] = a[n / 2].re;
        } else {
            for (i64 j = 0; j < n; ++j) w[j] = a[j].re;
        }
    }
    const std::vector<double> input_before = bi.d;
    rvrek(plan, p.howmany, rin, is, static_cast<int>(vi.dist), rout, os, static_cast<int>(vo.dist));

    fuzzref::ErrorCheck err;
    for (int t = 0; t < p.howmany; ++t)
        for (i64 j = 0; j < n; ++j) err.add(*out.at(vo.index(t, j)), want[static_cast<size_t>(t) * n + j]);
    err.expect_close("real transform");
    arrays.check_markers("by the transform");
    if (!p.in_place && bi.d != input_before) fail("an out-of-place real transform changed its input");
    rvrek_destroy_plan(plan);
}

// ---- real, multi-dimensional ----

void run_real_nd(Problem p, Bytes& in) {
    const int rank = static_cast<int>(p.dims.size());
    const i64 last = p.dims.back(), rows = p.total / last, nc = last / 2 + 1;
    View vr, vc;  // the real view (doubles) and the complex view
    vr.count = p.total;
    vc.count = rows * nc;
    vr.howmany = vc.howmany = p.howmany;
    if (p.in_place) {
        // The padded layout, interleaved batches: h <= stride, distance 1.
        const i64 s = std::max<i64>(p.howmany, 1 + in.below(4));
        vr.stride = vc.stride = s;
        vr.dist = vc.dist = 1;
        vr.row = last;
        vr.pitch = 2 * nc;
    } else {
        choose_layout(in, vr, p.total);
        choose_layout(in, vc, rows * nc);
    }
    const bool forward = p.dir == VREK_FORWARD;
    const View& vi = forward ? vr : vc;
    const View& vo = forward ? vc : vr;
    const int wi = forward ? 1 : 2, wo = forward ? 2 : 1;
    Arrays arrays(vi, wi, vo, wo, p.in_place);
    Buffer& bi = arrays.in;
    Buffer& out = arrays.result();
    double* din = arrays.in_data();
    double* dout = arrays.out_data();
    const int is = static_cast<int>(vi.stride), os = static_cast<int>(vo.stride);
    rvreknd_plan plan = p.specific
                            ? rvreknd_create_plan_specific(rank, p.dims.data(), p.dir, p.flags, din, is, dout, os)
                            : rvreknd_create_plan(rank, p.dims.data(), p.dir, p.flags);
    if (!plan) fail("no real nd plan");
    arrays.check_markers("by planning");

    // Real data x, its spectrum by the reference; backward maps the
    // spectrum to total * x.
    std::vector<long double> want_real(p.total * p.howmany);
    std::vector<LComplex> want_complex(rows * nc * p.howmany);
    std::vector<double> x(p.total);
    const unsigned seed = in.next();
    for (int t = 0; t < p.howmany; ++t) {
        fill_random(x.data(), x, p.total, seed + t);
        std::vector<LComplex> a(p.total);
        for (i64 k = 0; k < p.total; ++k) a[k] = {x[k], 0};
        fuzzref::dft_nd(a, p.dims, VREK_FORWARD);
        for (i64 r = 0; r < rows; ++r)
            for (i64 q = 0; q < nc; ++q) want_complex[(t * rows + r) * nc + q] = a[r * last + q];
        for (i64 k = 0; k < p.total; ++k) want_real[t * p.total + k] = static_cast<long double>(x[k]) * p.total;
        if (forward) {
            for (i64 k = 0; k < p.total; ++k) *bi.at(vi.index(t, k)) = x[k];
        } else {
            for (i64 m = 0; m < rows * nc; ++m) {
                *bi.at(2 * vi.index(t, m)) = static_cast<double>(want_complex[t * rows * nc + m].re);
                *bi.at(2 * vi.index(t, m) + 1) = static_cast<double>(want_complex[t * rows * nc + m].im);
            }
        }
    }
    const std::vector<double> input_before = bi.d;
    const int idist = static_cast<int>(vi.dist), odist = static_cast<int>(vo.dist);
    if (forward)
        rvreknd_real_to_complex(plan, p.howmany, din, is, idist, reinterpret_cast<vrek_complex*>(dout), os, odist);
    else
        rvreknd_complex_to_real(plan, p.howmany, reinterpret_cast<vrek_complex*>(din), is, idist, dout, os, odist);

    fuzzref::ErrorCheck err;
    for (int t = 0; t < p.howmany; ++t) {
        if (forward) {
            for (i64 m = 0; m < rows * nc; ++m) {
                err.add(*out.at(2 * vo.index(t, m)), want_complex[t * rows * nc + m].re);
                err.add(*out.at(2 * vo.index(t, m) + 1), want_complex[t * rows * nc + m].im);
            }
        } else {
            for (i64 k = 0; k < p.total; ++k) err.add(*out.at(vo.index(t, k)), want_real[t * p.total + k]);
        }
    }
    err.expect_close("real nd transform");
    arrays.check_markers("by the transform");
    // Complex-to-real may use its input as work space; real-to-complex may not.
    if (!p.in_place && forward && bi.d != input_before) fail("an out-of-place real nd transform changed its input");
    rvreknd_destroy_plan(plan);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bytes in(data, size);
    const Problem p = decode(in);
    switch (p.kind) {
        case 0:
        case 1: run_complex(p, in); break;
        case 2: run_real_1d(p, in); break;
        default: run_real_nd(p, in); break;
    }
    vrek_check_memory_leaks();
    return 0;
}
