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

// howmany lines at dist apart, each of values at stride.
template <class T>
struct Lines {
    T* p;
    i64 stride, dist;
};

// The row transform of either direction, chosen by what the lines hold.
void transform_rows(const RealPlan& row, i64 howmany, Lines<const double> in, Lines<vrek_complex> out,
                    vrek_complex* sc) {
    forward(row, howmany, in.p, in.stride, in.dist, ComplexSink{out.p, out.stride, out.dist}, sc);
}

void transform_rows(const RealPlan& row, i64 howmany, Lines<const vrek_complex> in, Lines<double> out,
                    vrek_complex* sc) {
    backward(row, howmany, ComplexSource{in.p, in.stride, in.dist}, out.p, out.stride, out.dist, sc);
}

// The row transforms of one transform in either direction: row r from
// in.p + r * in.dist to out.p + r * out.dist, split among the row plan's
// threads.
template <class In, class Out>
void rows_of_one(const rvreknd_plan_struct& p, Lines<const In> in, Lines<Out> out) {
    split_lines(*p.row, p.n_other, in.p, out.p, [&](i64 r0, i64 count, vrek_complex* sc) {
        transform_rows(*p.row, count, Lines<const In>{in.p + r0 * in.dist, in.stride, in.dist},
                       Lines<Out>{out.p + r0 * out.dist, out.stride, out.dist}, sc);
    });
}

// The row transforms of an in-place call in either direction: row r of
// transform c holds in_len values from in + r * in_pitch + c * d and its
// result goes to out + r * out_pitch + c * d, at stride s in both views of
// the same memory.  The rows are split among the row plan's threads.
template <class In, class Out>
void rows_in_place(const rvreknd_plan_struct& p, i64 howmany, const In* in, i64 in_pitch, i64 in_len, Out* out,
                   i64 out_pitch, i64 s, i64 d) {
    const RealPlan& row = *p.row;
    if (howmany == 1) {
        // Each row's complex values lie within its own padded real row.
        rows_of_one(p, Lines<const In>{in, s, in_pitch}, Lines<Out>{out, s, out_pitch});
        return;
    }
    // Interleaved transforms share each row: one row of every transform is
    // read into a block (howmany * n_complex values hold it) before any is
    // written.
    const std::size_t own = sizeof(vrek_complex) * static_cast<std::size_t>(p.block_lines * p.n_complex);
    const std::size_t need = sizeof(vrek_complex) * static_cast<std::size_t>(howmany * p.n_complex);
    const double flops = 0.5 * static_cast<double>(howmany) * threads::transform_flops(p.n_last);
    split_items(row, p.n_other, 1, flops, in, out, [&](i64 r0, i64 count, vrek_complex* sc) {
        scratch::WorkerScratch block(p.block, own, need);
        In* blk = block.as<In>();
        for (i64 r = r0; r < r0 + count; ++r) {
            for (i64 c = 0; c < howmany; ++c) {
                const In* x = in + r * in_pitch + c * d;
                for (i64 j = 0; j < in_len; ++j) blk[c * in_len + j] = x[j * s];
            }
            transform_rows(row, howmany, Lines<const In>{blk, 1, in_len}, Lines<Out>{out + r * out_pitch, s, d},
                           sc);
        }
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
    const i64 nl = p.n_last, nc = p.n_complex;
    if (in_place(p, in, out)) {
        vrek_complex* cview = reinterpret_cast<vrek_complex*>(in);
        rows_in_place(p, howmany, in, 2 * nc * is, nl, cview, nc * is, is, id);
        other_dims(p, howmany, cview, is, id);
        return;
    }
    for (i64 c = 0; c < howmany; ++c)
        rows_of_one(p, Lines<const double>{in + c * id, is, nl * is}, Lines<vrek_complex>{out + c * od, os, nc * os});
    other_dims(p, howmany, out, os, od);
}

void complex_to_real(const rvreknd_plan_struct& p, i64 howmany, vrek_complex* in, i64 is, i64 id, double* out,
                     i64 os, i64 od) {
    const i64 nl = p.n_last, nc = p.n_complex, rows = p.n_other;
    if (in_place(p, in, out)) {
        other_dims(p, howmany, in, is, id);
        rows_in_place(p, howmany, in, nc * is, nc, reinterpret_cast<double*>(in), 2 * nc * is, is, id);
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
            threads::parallel_for(p.row->base.threads, rows, 1, threads::min_chunk_for(static_cast<double>(nc)),
                                  [&](i64 r0, i64 r1, int) {
                                      for (i64 k = r0 * nc; k < r1 * nc; ++k) w[k] = src[k * is];
                                  });
            vreknd(p.other, static_cast<int>(nc), w, static_cast<int>(nc), 1, nullptr, 0, 0);
            src = w;
            stride = 1;
        }
        rows_of_one(p, Lines<const vrek_complex>{src, stride, nc * stride}, Lines<double>{out + c * od, os, nl * os});
    }
}

}  // namespace vrk::real
