// Execution of one-dimensional real plans.  Every call moves a chunk of
// lines through the complex sub-plan: it reads all inputs of the chunk
// before it writes any output of it, so a line may be transformed in place.
#include <algorithm>
#include <climits>
#include <type_traits>

#include "real_plan.h"
#include "split.h"
#include "split_line.h"

namespace vrk::real {

namespace {

// The sub-plan reads the reals straight from the caller's array when each
// line is a contiguous run of (re, im) pairs.
bool contiguous_pairs(i64 stride, i64 dist, i64 lines) {
    return stride == 1 && (lines == 1 || (dist % 2 == 0 && dist / 2 <= INT_MAX && dist / 2 >= INT_MIN));
}

void run_sub(const RealPlan& p, i64 lines, vrek_complex* in, i64 idist, vrek_complex* out, i64 odist) {
    vrek(p.sub, static_cast<int>(lines), in, 1, static_cast<int>(idist), out, 1, static_cast<int>(odist));
}

// The vector split runs on unit-stride spectra where the plan has its
// twiddles.  Each returns the first frequency left to the scalar loop.
i64 vector_split(const vrek_complex* z, const double* tw, i64 m, const HalfComplexSink& line) {
    return tw && line.stride == 1 ? split_forward_halfcomplex_avx2(z, tw, m, line.p) : 1;
}
i64 vector_split(const vrek_complex* z, const double* tw, i64 m, const ComplexSink& line) {
    return tw && line.stride == 1 ? split_forward_complex_avx2(z, tw, m, line.p) : 1;
}
i64 vector_join(const HalfComplexSource& line, const double* tw, i64 m, vrek_complex* z) {
    return tw && line.stride == 1 ? join_backward_halfcomplex_avx2(line.p, tw, m, z) : 1;
}
i64 vector_join(const ComplexSource& line, const double* tw, i64 m, vrek_complex* z) {
    return tw && line.stride == 1 ? join_backward_complex_avx2(line.p, tw, m, z) : 1;
}

// Values between a plan's two buffers, so that the second starts half a
// page from the first in the page: data moves from one to the other, and
// at equal page offsets the loads wait on the stores they alias.
i64 buffer_gap(const RealPlan& p) {
    const i64 page = static_cast<i64>(scratch::kPageSlack), bytes = p.chunk * p.len * 16;
    return ((page / 2 - bytes % page) % page + page) % page / 16;
}

// Every call moves chunks of up to p.chunk complex transforms of p.group
// lines each: body(first line, lines, transforms, buffer, other buffer) for
// every chunk; the two buffers coincide where the plan keeps one.  The
// first buffer is the one placed apart from the caller's arrays, so the
// half-length transform runs between it and the caller's array.
template <class Body>
void for_each_chunk(const RealPlan& p, i64 howmany, vrek_complex* scratch, Body&& body) {
    vrek_complex* other = one_buffer(p) ? scratch : scratch + p.chunk * p.len + buffer_gap(p);
    const i64 g = p.group;
    for (i64 t0 = 0; t0 < howmany; t0 += g * p.chunk) {
        const i64 lines = std::min(g * p.chunk, howmany - t0);
        body(t0, lines, (lines + g - 1) / g, scratch, other);
    }
}

// Whether complex transform q of a chunk of `lines` carries a second line.
inline bool carries_two(const RealPlan& p, i64 q, i64 lines) { return p.group == 2 && 2 * q + 1 < lines; }

template <class Sink>
void forward_half(const RealPlan& p, i64 howmany, const double* in, i64 is, i64 id, const Sink& out,
                  vrek_complex* scratch) {
    const i64 m = p.len;
    for_each_chunk(p, howmany, scratch, [&](i64 t0, i64 lines, i64, vrek_complex* spectrum, vrek_complex* gathered) {
        const double* base = in + t0 * id;
        if (contiguous_pairs(is, id, lines)) {
            run_sub(p, lines, reinterpret_cast<vrek_complex*>(const_cast<double*>(base)), id / 2, spectrum, m);
        } else {
            for (i64 t = 0; t < lines; ++t) {
                const double* x = base + t * id;
                vrek_complex* z = gathered + t * m;
                for (i64 j = 0; j < m; ++j) {
                    z[j].re = x[2 * j * is];
                    z[j].im = x[(2 * j + 1) * is];
                }
            }
            run_sub(p, lines, gathered, m, spectrum, m);
        }
        for (i64 t = 0; t < lines; ++t) {
            const vrek_complex* z = spectrum + t * m;
            const Sink line = out.line(t0 + t);
            const i64 first = vector_split(z, p.split_twiddle, m, line);
            split_line(reinterpret_cast<const cx::C*>(z), p.twiddle, first, m, p.base.pub.dir, line);
        }
    });
}

template <class Source>
void backward_half(const RealPlan& p, i64 howmany, const Source& in, double* out, i64 os, i64 od,
                   vrek_complex* scratch) {
    const i64 m = p.len;
    for_each_chunk(p, howmany, scratch, [&](i64 t0, i64 lines, i64, vrek_complex* spectrum, vrek_complex* result) {
        for (i64 t = 0; t < lines; ++t) {
            const Source line = in.line(t0 + t);
            vrek_complex* z = spectrum + t * m;
            const i64 first = vector_join(line, p.split_twiddle, m, z);
            join_line(line, p.twiddle, first, m, p.base.pub.dir, reinterpret_cast<cx::C*>(z));
        }
        double* base = out + t0 * od;
        if (contiguous_pairs(os, od, lines)) {
            run_sub(p, lines, spectrum, m, reinterpret_cast<vrek_complex*>(base), od / 2);
        } else {
            run_sub(p, lines, spectrum, m, result, m);
            for (i64 t = 0; t < lines; ++t) {
                double* x = base + t * od;
                const vrek_complex* z = result + t * m;
                for (i64 j = 0; j < m; ++j) {
                    x[2 * j * os] = z[j].re;
                    x[(2 * j + 1) * os] = z[j].im;
                }
            }
        }
    });
}

template <class Sink>
void forward_paired(const RealPlan& p, i64 howmany, const double* in, i64 is, i64 id, const Sink& out,
                    vrek_complex* scratch) {
    const i64 n = p.len, g = p.group;
    for_each_chunk(p, howmany, scratch, [&](i64 t0, i64 lines, i64 pairs, vrek_complex* packed,
                                                   vrek_complex* spectrum) {
        for (i64 q = 0; q < pairs; ++q) {
            const double* a = in + (t0 + g * q) * id;
            // A lone line pairs with zeros.
            const double* b = carries_two(p, q, lines) ? a + id : nullptr;
            vrek_complex* z = packed + q * n;
            for (i64 j = 0; j < n; ++j) {
                z[j].re = a[j * is];
                z[j].im = b ? b[j * is] : 0.0;
            }
        }
        run_sub(p, pairs, packed, n, spectrum, n);
        for (i64 q = 0; q < pairs; ++q) {
            const vrek_complex* __restrict z = spectrum + q * n;
            const Sink a = out.line(t0 + g * q);
            a.put_real(0, z[0].re);
            if (carries_two(p, q, lines)) {
                const Sink b = out.line(t0 + 2 * q + 1);
                b.put_real(0, z[0].im);
                // Split the two spectra by conjugate symmetry.
                for (i64 k = 1; 2 * k < n; ++k) {
                    const double cr = z[k].re, ci = z[k].im;
                    const double dr = z[n - k].re, di = -z[n - k].im;
                    a.put(k, 0.5 * (cr + dr), 0.5 * (ci + di));
                    b.put(k, 0.5 * (ci - di), 0.5 * (dr - cr));
                }
            } else {
                for (i64 k = 1; 2 * k < n; ++k) a.put(k, z[k].re, z[k].im);
            }
        }
    });
}

template <class Source>
void backward_paired(const RealPlan& p, i64 howmany, const Source& in, double* out, i64 os, i64 od,
                     vrek_complex* scratch) {
    const i64 n = p.len, g = p.group;
    for_each_chunk(p, howmany, scratch, [&](i64 t0, i64 lines, i64 pairs, vrek_complex* packed,
                                                   vrek_complex* result) {
        for (i64 q = 0; q < pairs; ++q) {
            const bool two = carries_two(p, q, lines);
            const Source a = in.line(t0 + g * q);
            const Source b = in.line(two ? t0 + g * q + 1 : t0 + g * q);
            vrek_complex* __restrict z = packed + q * n;
            z[0].re = a.get_real(0);
            z[0].im = two ? b.get_real(0) : 0.0;
            // X1 + i X2 and its mirror conj(X1) + i conj(X2).
            for (i64 k = 1; 2 * k < n; ++k) {
                double ar, ai, br = 0.0, bi = 0.0;
                a.get(k, ar, ai);
                if (two) b.get(k, br, bi);
                z[k].re = ar - bi;
                z[k].im = ai + br;
                z[n - k].re = ar + bi;
                z[n - k].im = br - ai;
            }
        }
        run_sub(p, pairs, packed, n, result, n);
        for (i64 q = 0; q < pairs; ++q) {
            const vrek_complex* z = result + q * n;
            double* a = out + (t0 + g * q) * od;
            double* b = carries_two(p, q, lines) ? a + od : nullptr;
            for (i64 j = 0; j < n; ++j) {
                a[j * os] = z[j].re;
                if (b) b[j * os] = z[j].im;
            }
        }
    });
}

}  // namespace

i64 scratch_elems(const RealPlan& p) { return one_buffer(p) ? p.chunk * p.len : 2 * p.chunk * p.len + buffer_gap(p); }

template <class Sink>
void forward(const RealPlan& p, i64 howmany, const double* in, i64 istride, i64 idist, const Sink& out,
             vrek_complex* scratch) {
    if constexpr (std::is_same_v<Sink, HalfComplexSink>)
        if (line_by_line(p, howmany) && istride == 1 && out.stride == 1) {
            for (i64 t = 0; t < howmany; ++t) p.line(in + t * idist, out.p + t * out.dist);
            return;
        }
    if (p.algorithm == Algorithm::half_length)
        forward_half(p, howmany, in, istride, idist, out, scratch);
    else
        forward_paired(p, howmany, in, istride, idist, out, scratch);
}

template <class Source>
void backward(const RealPlan& p, i64 howmany, const Source& in, double* out, i64 ostride, i64 odist,
              vrek_complex* scratch) {
    if constexpr (std::is_same_v<Source, HalfComplexSource>)
        if (line_by_line(p, howmany) && in.stride == 1 && ostride == 1) {
            for (i64 t = 0; t < howmany; ++t) p.line(in.p + t * in.dist, out + t * odist);
            return;
        }
    if (p.algorithm == Algorithm::half_length)
        backward_half(p, howmany, in, out, ostride, odist, scratch);
    else
        backward_paired(p, howmany, in, out, ostride, odist, scratch);
}

template void forward<HalfComplexSink>(const RealPlan&, i64, const double*, i64, i64, const HalfComplexSink&,
                                       vrek_complex*);
template void forward<ComplexSink>(const RealPlan&, i64, const double*, i64, i64, const ComplexSink&,
                                   vrek_complex*);
template void backward<HalfComplexSource>(const RealPlan&, i64, const HalfComplexSource&, double*, i64, i64,
                                          vrek_complex*);
template void backward<ComplexSource>(const RealPlan&, i64, const ComplexSource&, double*, i64, i64,
                                      vrek_complex*);

}  // namespace vrk::real
