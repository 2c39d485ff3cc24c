// The split step of an even-length real transform for one line, in
// scalar code: between the half-length spectrum z (m values, as the
// codelets compute them) and the
// spectrum of the n = 2m reals in a sink or source of line_layouts.h.
// tw[k] = exp(dir 2 pi i k / n) for k = 0 .. m/2.  Pairs below `first`
// are left to the caller (a vector body that ran before).  Always inlined:
// the AVX2 line kernels use them too, and an out-of-line copy compiled
// for AVX2 could serve the baseline code.
#pragma once

#include "complex/cplx.h"
#include "line_layouts.h"

namespace vrk::real {

// Frequencies k and m - k of z share their two inputs:
// X[k] = E + W^k O and X[m-k] = conj(E - W^k O).
template <class Sink>
VREK_ALWAYS_INLINE void split_line(const cx::C* __restrict z, const cx::C* __restrict tw, i64 first, i64 m, int dir,
                       const Sink& line) {
    line.put_real(0, z[0].r + z[0].i);
    line.put_real(m, z[0].r - z[0].i);
    for (i64 k = first; 2 * k < m; ++k) {
        const double ar = z[k].r, ai = z[k].i;
        const double br = z[m - k].r, bi = -z[m - k].i;
        const double er = 0.5 * (ar + br), ei = 0.5 * (ai + bi);
        const double orr = 0.5 * (ai - bi), oi = 0.5 * (br - ar);
        const double tr = tw[k].r * orr - tw[k].i * oi, ti = tw[k].r * oi + tw[k].i * orr;
        line.put(k, er + tr, ei + ti);
        line.put(m - k, er - tr, ti - ei);
    }
    // The middle frequency pairs with itself; its twiddle is dir i.
    if (m % 2 == 0) line.put(m / 2, z[m / 2].r, dir * z[m / 2].i);
}

// The inverse: z from the spectrum, twice the half-length input.
template <class Source>
VREK_ALWAYS_INLINE void join_line(const Source& line, const cx::C* __restrict tw, i64 first, i64 m, int dir,
                      cx::C* __restrict z) {
    const double x0 = line.get_real(0), xm = line.get_real(m);
    z[0].r = x0 + xm;
    z[0].i = x0 - xm;
    for (i64 k = first; 2 * k < m; ++k) {
        double ar, ai, cr, ci;
        line.get(k, ar, ai);
        line.get(m - k, cr, ci);
        const double er = ar + cr, ei = ai - ci;
        const double dr = ar - cr, di = ai + ci;
        const double orr = dr * tw[k].r - di * tw[k].i, oi = dr * tw[k].i + di * tw[k].r;
        z[k].r = er - oi;
        z[k].i = ei + orr;
        z[m - k].r = er + oi;
        z[m - k].i = orr - ei;
    }
    if (m % 2 == 0) {
        double ar, ai;
        line.get(m / 2, ar, ai);
        z[m / 2].r = 2 * ar;
        z[m / 2].i = -2 * dir * ai;
    }
}

}  // namespace vrk::real
