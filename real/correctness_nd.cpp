/* Multi-dimensional real correctness: real-to-complex against the complex
 * library's transform of the same data, and complex-to-real back to the
 * input, out of place for every stride pair and in place in the padded
 * layout. */
#include <stdio.h>

#include "correctness_runs.h"
#include "driver.h"
#include "real_module.h"
#include "test_main.h"

struct nd_sizes {
    int64_t n_total;   /* all points */
    int64_t n_last;    /* length of the contiguous dimension */
    int64_t n_other;   /* number of rows */
    int64_t n_complex; /* complex values per row of a spectrum */
};

static nd_sizes compute_sizes(int rank, const int *dims)
{
    nd_sizes z = {1, 1, 1, 1};
    if (rank < 1)
        return z;
    z.n_last = dims[rank - 1];
    /* The rows are counted directly, so that an empty dimension cannot
     * divide by zero. */
    for (int i = 0; i < rank - 1; ++i)
        z.n_other *= dims[i];
    z.n_total = z.n_other * z.n_last;
    z.n_complex = z.n_last / 2 + 1;
    return z;
}

/* Row r of every interleaved transform c < howmany of a spectrum (row pitch
 * n_complex, stride s) against the reference spectrum. */
static void check_spectrum(const vrek_complex *spectrum, int s, int howmany, const nd_sizes &z,
                           const vrek_complex *cout, const char *reason)
{
    for (int64_t r = 0; r < z.n_other; ++r)
        for (int c = 0; c < howmany; ++c)
            if (!(compute_error(spectrum + r * z.n_complex * s + c, s, cout + r * z.n_last, 1, (int)z.n_complex) < 1e-6))
                fatal(reason);
}

/* Rows of every interleaved real result (row pitch `pitch`, stride s)
 * against the real parts of the reference input. */
static void check_rows(const double *a, int64_t pitch, int s, int howmany, const nd_sizes &z,
                       const vrek_complex *cin, const char *reason)
{
    for (int64_t r = 0; r < z.n_other; ++r)
        for (int c = 0; c < howmany; ++c) {
            const double *p = &cin[r * z.n_last].re;
            if (!(compute_real_error(a + r * pitch * s + c, s, p, 2, z.n_last) < 1e-6))
                fatal(reason);
        }
}

void testnd_out_of_place(int rank, const int *dims, vreknd_plan ref)
{
    const int flags = plan_flags_under_test(0);

    const nd_sizes z = compute_sizes(rank, dims);
    double *rin = alloc_reals(3 * z.n_total);
    double *rout = alloc_reals(3 * z.n_total);
    vrek_complex *cbuf = alloc_complex(3 * z.n_other * z.n_complex);
    vrek_complex *cin = alloc_complex(z.n_total);
    vrek_complex *cout = alloc_complex(z.n_total);

    rvreknd_plan pf = rvreknd_create_plan(rank, dims, VREK_FORWARD, flags);
    rvreknd_plan pb = rvreknd_create_plan(rank, dims, VREK_BACKWARD, flags);
    if (!pf || !pb)
        fatal("can't create plan");

    for (int is = 1; is <= 3; ++is) {
        for (int64_t k = 0; k < z.n_total; ++k) {
            double x = random_real();
            cin[k].re = x;
            cin[k].im = 0.0;
            for (int c = 0; c < is; ++c)
                rin[k * is + c] = x;
        }
        zero_array(is * z.n_total, rout);
        vreknd(ref, 1, cin, 1, 1, cout, 1, 1);

        for (int os = 1; os <= 3; ++os) {
            const int howmany = is < os ? is : os;
            const int single = howmany == 1 && is == 1 && os == 1;
            if (verbose > 1)
                printf("\n    testing stride %d/%d...", is, os);

            if (single && !coin_flip())
                rvreknd_one_real_to_complex(pf, rin, cbuf);
            else
                rvreknd_real_to_complex(pf, howmany, rin, is, 1, cbuf, os, 1);
            check_spectrum(cbuf, os, howmany, z, cout, "out-of-place (r2c): wrong answer");

            if (single && !coin_flip())
                rvreknd_one_complex_to_real(pb, cbuf, rout);
            else
                rvreknd_complex_to_real(pb, howmany, cbuf, os, 1, rout, is, 1);
            scale_array(rout, rout, 1.0 / z.n_total, is * z.n_total);

            /* Only when every interleaved copy has been written. */
            if (howmany == is && !(compute_real_error(rout, 1, rin, 1, is * z.n_total) < 1e-6))
                fatal("out-of-place (c2r): wrong answer");
            check_rows(rout, z.n_last, is, howmany, z, cin, "out-of-place (c2r): wrong answer (check 2)");
        }
    }

    rvreknd_destroy_plan(pf);
    rvreknd_destroy_plan(pb);
    vrek_free(rout);
    vrek_free(cout);
    vrek_free(cin);
    vrek_free(cbuf);
    vrek_free(rin);
}

static rvreknd_plan create_in_place_plan(int rank, const int *dims, int dir, int flags, double *a, int alt_api,
                                         int specific)
{
    if (alt_api && rank == 2)
        return specific ? rvrek2d_create_plan_specific(dims[0], dims[1], dir, flags, a, 3, NULL, 0)
                        : rvrek2d_create_plan(dims[0], dims[1], dir, flags);
    if (alt_api && rank == 3)
        return specific ? rvrek3d_create_plan_specific(dims[0], dims[1], dims[2], dir, flags, a, 3, NULL, 0)
                        : rvrek3d_create_plan(dims[0], dims[1], dims[2], dir, flags);
    return specific ? rvreknd_create_plan_specific(rank, dims, dir, flags, a, 3, a, 3)
                    : rvreknd_create_plan(rank, dims, dir, flags);
}

void testnd_in_place(int rank, const int *dims, vreknd_plan ref, int alt_api, int specific)
{
    const int flags = plan_flags_under_test(VREK_IN_PLACE);

    const nd_sizes z = compute_sizes(rank, dims);
    const int64_t pitch = 2 * z.n_complex; /* real slots per padded row */
    const int64_t slots = 3 * pitch * z.n_other;
    double *a = alloc_reals(slots);
    vrek_complex *ca = (vrek_complex *)a;
    vrek_complex *cin = alloc_complex(z.n_total);
    vrek_complex *cout = alloc_complex(z.n_total);

    rvreknd_plan pf = create_in_place_plan(rank, dims, VREK_FORWARD, flags, a, alt_api, specific);
    rvreknd_plan pb = create_in_place_plan(rank, dims, VREK_BACKWARD, flags, a, alt_api, specific);
    if (!pf || !pb)
        fatal("can't create plan");

    /* Zeroed once: later passes see whatever the padding slots last held. */
    zero_array(slots, a);

    for (int s = 1; s <= 3; ++s) {
        for (int64_t r = 0; r < z.n_other; ++r)
            for (int64_t j = 0; j < z.n_last; ++j) {
                double x = random_real();
                cin[r * z.n_last + j].re = x;
                cin[r * z.n_last + j].im = 0.0;
                for (int c = 0; c < s; ++c)
                    a[(pitch * r + j) * s + c] = x;
            }
        vreknd(ref, 1, cin, 1, 1, cout, 1, 1);
        if (verbose > 1)
            printf("\n    testing in-place stride %d...", s);

        if (s == 1 && !coin_flip())
            rvreknd_one_real_to_complex(pf, a, NULL);
        else
            rvreknd_real_to_complex(pf, s, a, s, 1, ca, s, 1);
        check_spectrum(ca, s, s, z, cout, "in-place (r2c): wrong answer");

        if (s == 1 && !coin_flip())
            rvreknd_one_complex_to_real(pb, ca, NULL);
        else
            rvreknd_complex_to_real(pb, s, ca, s, 1, a, s, 1);
        scale_array(a, a, 1.0 / z.n_total, s * pitch * z.n_other);
        check_rows(a, pitch, s, s, z, cin, "in-place (c2r): wrong answer (check 2)");
    }

    rvreknd_destroy_plan(pf);
    rvreknd_destroy_plan(pb);
    vrek_free(cout);
    vrek_free(cin);
    vrek_free(a);
}

void testnd_correctness(struct size_spec size, int dir, int alt_api, int specific, int force_buf)
{
    /* One forward call tests both directions of the real transform. */
    if (dir != VREK_FORWARD || force_buf)
        return;

    /* A size without points has no transform; refuse it like the library
     * refuses such a plan, before any array is indexed. */
    int empty = size.rank < 1;
    for (int i = 0; i < size.rank; ++i)
        empty |= size.dims[i] < 1;
    if (empty)
        fatal("can't create plan");

    vreknd_plan ref = vreknd_create_plan(size.rank, size.dims, VREK_FORWARD, measure_flag | wisdom_flag);
    if (!ref)
        fatal("can't create plan");

    testnd_out_of_place(size.rank, size.dims, ref);
    testnd_in_place(size.rank, size.dims, ref, alt_api, specific);

    vreknd_destroy_plan(ref);
}
