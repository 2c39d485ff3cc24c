// Execution of multi-dimensional real plans.  Element (r, j) of real
// transform c lies at (r*n_last + j)*stride + c*dist out of place and at
// (2*n_complex*r + j)*stride + c*dist in place; complex element (r, q) at
// (r*n_complex + q)*stride + c*dist, in complex units.
#include <climits>
#include <cstdio>

#include "real_nd.h"

namespace vrk::real {

namespace {

int to_int(i64 v, const char* what) {
    if (v > INT_MAX || v < INT_MIN) {
        char msg[128];
        std::snprintf(msg, sizeof msg, "rvreknd: %s too large for the complex library\n", what);
        vrek_die(msg);
    }
    return static_cast<int>(v);
}

bool in_place(const rvreknd_plan_struct& p, const void* in, const void* out) {
    return (p.flags & VREK_IN_PLACE) || !out || out == in;
}

// Scratch of one call: the plans' own, or one block per call for
// thread-safe plans.  A row block for more transforms than the plan's
// buffer holds grows that buffer once.
struct NdScratch {
    vrek_complex* engine = nullptr;
    vrek_complex* block = nullptr;
    vrek_complex* whole = nullptr;
    vrek_complex* owned = nullptr;

    NdScratch(rvreknd_plan_struct& p, i64 howmany, bool block_needed, bool whole_needed) {
        const i64 e = scratch_elems(*p.row);
        const i64 b = block_needed ? howmany * p.n_complex : 0;
        const i64 w = whole_needed ? p.n_other * p.n_complex : 0;
        if (p.flags & VREK_FLAG_128) {
            owned = static_cast<vrek_complex*>(vrek_malloc(sizeof(vrek_complex) * (e + b + w)));
            engine = owned;
            block = owned + e;
            whole = owned + e + b;
            return;
        }
        engine = p.row->scratch;
        if (block_needed && p.block_lines < howmany) {
            vrek_free(p.block);
            p.block = static_cast<vrek_complex*>(vrek_malloc(sizeof(vrek_complex) * b));
            p.block_lines = howmany;
        }
        block = p.block;
        if (whole_needed && !p.whole)
            p.whole = static_cast<vrek_complex*>(vrek_malloc(sizeof(vrek_complex) * w));
        whole = p.whole;
    }
    ~NdScratch() { vrek_free(owned); }
    NdScratch(const NdScratch&) = delete;
    NdScratch& operator=(const NdScratch&) = delete;
};

// The complex transform along every dimension but the last, in place.
void other_dims(const rvreknd_plan_struct& p, i64 howmany, vrek_complex* base, i64 s, i64 d) {
    if (!p.other) return;
    const i64 nc = p.n_complex;
    const int row_stride = to_int(nc * s, "stride");
    if (howmany <= nc) {
        for (i64 c = 0; c < howmany; ++c)
            vreknd(p.other, static_cast<int>(nc), base + c * d, row_stride, to_int(s, "stride"), nullptr, 0, 0);
    } else {
        for (i64 q = 0; q < nc; ++q)
            vreknd(p.other, static_cast<int>(howmany), base + q * s, row_stride, to_int(d, "distance"), nullptr, 0,
                   0);
    }
}

}  // namespace

void real_to_complex(rvreknd_plan_struct& p, i64 howmany, double* in, i64 is, i64 id, vrek_complex* out, i64 os,
                     i64 od) {
    const RealPlan& row = *p.row;
    const i64 nl = p.n_last, nc = p.n_complex, rows = p.n_other;
    if (in_place(p, in, out)) {
        const i64 s = is, d = id;
        vrek_complex* cview = reinterpret_cast<vrek_complex*>(in);
        NdScratch scratch(p, howmany, howmany > 1, false);
        if (howmany == 1) {
            // Each row's complex values lie within its own padded real row.
            forward(row, rows, in, s, 2 * nc * s, ComplexSink{cview, s, nc * s}, scratch.engine);
        } else {
            // Interleaved transforms share each row block: read all of it first.
            double* blk = reinterpret_cast<double*>(scratch.block);
            for (i64 r = 0; r < rows; ++r) {
                for (i64 c = 0; c < howmany; ++c) {
                    const double* x = in + 2 * nc * r * s + c * d;
                    for (i64 j = 0; j < nl; ++j) blk[c * nl + j] = x[j * s];
                }
                forward(row, howmany, blk, 1, nl, ComplexSink{cview + nc * r * s, s, d}, scratch.engine);
            }
        }
        other_dims(p, howmany, cview, s, d);
        return;
    }
    NdScratch scratch(p, howmany, false, false);
    for (i64 c = 0; c < howmany; ++c)
        forward(row, rows, in + c * id, is, nl * is, ComplexSink{out + c * od, os, nc * os}, scratch.engine);
    other_dims(p, howmany, out, os, od);
}

void complex_to_real(rvreknd_plan_struct& p, i64 howmany, vrek_complex* in, i64 is, i64 id, double* out, i64 os,
                     i64 od) {
    const RealPlan& row = *p.row;
    const i64 nl = p.n_last, nc = p.n_complex, rows = p.n_other;
    if (in_place(p, in, out)) {
        const i64 s = is, d = id;
        double* rview = reinterpret_cast<double*>(in);
        NdScratch scratch(p, howmany, howmany > 1, false);
        other_dims(p, howmany, in, s, d);
        if (howmany == 1) {
            backward(row, rows, ComplexSource{in, s, nc * s}, rview, s, 2 * nc * s, scratch.engine);
        } else {
            vrek_complex* blk = scratch.block;
            for (i64 r = 0; r < rows; ++r) {
                for (i64 c = 0; c < howmany; ++c) {
                    const vrek_complex* z = in + nc * r * s + c * d;
                    for (i64 q = 0; q < nc; ++q) blk[c * nc + q] = z[q * s];
                }
                backward(row, howmany, ComplexSource{blk, 1, nc}, rview + 2 * nc * r * s, s, d, scratch.engine);
            }
        }
        return;
    }
    // Out of place the input stays as it was: the other dimensions are
    // transformed on a copy.
    NdScratch scratch(p, howmany, false, p.other != nullptr);
    for (i64 c = 0; c < howmany; ++c) {
        const vrek_complex* src = in + c * id;
        i64 stride = is;
        if (p.other) {
            for (i64 k = 0; k < rows * nc; ++k) scratch.whole[k] = src[k * is];
            vreknd(p.other, static_cast<int>(nc), scratch.whole, static_cast<int>(nc), 1, nullptr, 0, 0);
            src = scratch.whole;
            stride = 1;
        }
        backward(row, rows, ComplexSource{src, stride, nc * stride}, out + c * od, os, nl * os, scratch.engine);
    }
}

}  // namespace vrk::real
