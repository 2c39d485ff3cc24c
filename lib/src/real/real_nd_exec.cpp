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

// Runs f(r, block, scratch) for every row r of an interleaved batch of
// howmany transforms, the rows split among the row plan's threads; block
// holds one row of every transform (howmany * n_complex values).
template <class F>
void row_blocks(const rvreknd_plan_struct& p, i64 howmany, F&& f) {
    const RealPlan& row = *p.row;
    const std::size_t own = sizeof(vrek_complex) * static_cast<std::size_t>(p.block_lines * p.n_complex);
    const std::size_t need = sizeof(vrek_complex) * static_cast<std::size_t>(howmany * p.n_complex);
    const double flops = 0.5 * static_cast<double>(howmany) * threads::transform_flops(p.n_last);
    split_items(row, p.n_other, 1, flops, [&](i64 r0, i64 count, vrek_complex* sc) {
        scratch::WorkerScratch block(p.block, own, need);
        for (i64 r = r0; r < r0 + count; ++r) f(r, block.as<vrek_complex>(), sc);
    });
}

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

void real_to_complex(const rvreknd_plan_struct& p, i64 howmany, double* in, i64 is, i64 id, vrek_complex* out,
                     i64 os, i64 od) {
    const RealPlan& row = *p.row;
    const i64 nl = p.n_last, nc = p.n_complex, rows = p.n_other;
    if (in_place(p, in, out)) {
        const i64 s = is, d = id;
        vrek_complex* cview = reinterpret_cast<vrek_complex*>(in);
        if (howmany == 1) {
            // Each row's complex values lie within its own padded real row.
            split_lines(row, rows, [&](i64 r0, i64 count, vrek_complex* sc) {
                forward(row, count, in + 2 * nc * r0 * s, s, 2 * nc * s, ComplexSink{cview + nc * r0 * s, s, nc * s},
                        sc);
            });
        } else {
            // Interleaved transforms share each row block: read all of it first.
            row_blocks(p, howmany, [&](i64 r, vrek_complex* block, vrek_complex* sc) {
                double* blk = reinterpret_cast<double*>(block);
                for (i64 c = 0; c < howmany; ++c) {
                    const double* x = in + 2 * nc * r * s + c * d;
                    for (i64 j = 0; j < nl; ++j) blk[c * nl + j] = x[j * s];
                }
                forward(row, howmany, blk, 1, nl, ComplexSink{cview + nc * r * s, s, d}, sc);
            });
        }
        other_dims(p, howmany, cview, s, d);
        return;
    }
    for (i64 c = 0; c < howmany; ++c)
        split_lines(row, rows, [&](i64 r0, i64 count, vrek_complex* sc) {
            forward(row, count, in + c * id + r0 * nl * is, is, nl * is,
                    ComplexSink{out + c * od + r0 * nc * os, os, nc * os}, sc);
        });
    other_dims(p, howmany, out, os, od);
}

void complex_to_real(const rvreknd_plan_struct& p, i64 howmany, vrek_complex* in, i64 is, i64 id, double* out,
                     i64 os, i64 od) {
    const RealPlan& row = *p.row;
    const i64 nl = p.n_last, nc = p.n_complex, rows = p.n_other;
    if (in_place(p, in, out)) {
        const i64 s = is, d = id;
        double* rview = reinterpret_cast<double*>(in);
        other_dims(p, howmany, in, s, d);
        if (howmany == 1) {
            split_lines(row, rows, [&](i64 r0, i64 count, vrek_complex* sc) {
                backward(row, count, ComplexSource{in + nc * r0 * s, s, nc * s}, rview + 2 * nc * r0 * s, s,
                         2 * nc * s, sc);
            });
        } else {
            row_blocks(p, howmany, [&](i64 r, vrek_complex* blk, vrek_complex* sc) {
                for (i64 c = 0; c < howmany; ++c) {
                    const vrek_complex* z = in + nc * r * s + c * d;
                    for (i64 q = 0; q < nc; ++q) blk[c * nc + q] = z[q * s];
                }
                backward(row, howmany, ComplexSource{blk, 1, nc}, rview + 2 * nc * r * s, s, d, sc);
            });
        }
        return;
    }
    // Out of place the input stays as it was: the other dimensions are
    // transformed on a copy.
    const std::size_t whole_bytes = p.other ? sizeof(vrek_complex) * static_cast<std::size_t>(rows * nc) : 0;
    scratch::WorkerScratch whole(p.whole, whole_bytes, whole_bytes);
    vrek_complex* w = whole.as<vrek_complex>();
    for (i64 c = 0; c < howmany; ++c) {
        const vrek_complex* src = in + c * id;
        i64 stride = is;
        if (p.other) {
            threads::parallel_for(row.base.threads, rows, 1, threads::min_chunk_for(static_cast<double>(nc)),
                                  [&](i64 r0, i64 r1, int) {
                                      for (i64 k = r0 * nc; k < r1 * nc; ++k) w[k] = src[k * is];
                                  });
            vreknd(p.other, static_cast<int>(nc), w, static_cast<int>(nc), 1, nullptr, 0, 0);
            src = w;
            stride = 1;
        }
        split_lines(row, rows, [&](i64 r0, i64 count, vrek_complex* sc) {
            backward(row, count, ComplexSource{src + r0 * nc * stride, stride, nc * stride}, out + c * od + r0 * nl * os,
                     os, nl * os, sc);
        });
    }
}

}  // namespace vrk::real
