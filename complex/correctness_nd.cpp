/* Multi-dimensional complex correctness: a validated reference plan, then
 * out-of-place and in-place plans under test on interleaved batches. */
#include <stdio.h>

#include "complex_tests.h"
#include "correctness_runs.h"
#include "driver.h"
#include "test_main.h"

/* ref_in gets fresh random values; data holds stride interleaved copies. */
static void fill_interleaved(vrek_complex *data, vrek_complex *ref_in, int N, int stride)
{
    // Copy c of point p lands at p * stride + c. With stride 3, point 2 fills indices 6 to 8,
    // giving three equal transforms that start one element apart.
    for (int64_t p = 0; p < N; ++p) {
        ref_in[p].re = random_real();
        ref_in[p].im = random_real();
        for (int64_t c = 0; c < stride; ++c)
            data[p * stride + c] = ref_in[p];
    }
}

static void check_interleaved(const vrek_complex *data, int stride, int howmany, const vrek_complex *expected,
                              int N, const char *reason)
{
    // Transform t starts at data + t and steps by stride. All are compared with the same expected
    // result, since their inputs were equal.
    for (int t = 0; t < howmany; ++t)
        if (!(compute_error(data + t, stride, expected, 1, N) < 1e-6))
            fatal(reason);
}

void testnd_out_of_place(int rank, const int *dims, int dir, vreknd_plan ref_plan)
{
    const int flags = plan_flags_under_test(0);

    // The narrowing relies on testnd_ergun having run first: it ends the run for sizes below 1 or
    // above INT32_MAX.
    const int N = (int)nd_points(rank, dims);
    // Room for the largest stride, 3; the cast keeps the product from overflowing int.
    vrek_complex *in = alloc_complex(3 * (int64_t)N);
    vrek_complex *out = alloc_complex(3 * (int64_t)N);
    vrek_complex *ref_in = alloc_complex(N);
    vrek_complex *ref_out = alloc_complex(N);

    vreknd_plan plan = vreknd_create_plan(rank, dims, dir, flags);
    if (!plan)
        fatal("can't create plan");

    for (int istride = 1; istride <= 3; ++istride) {
        /* Filled once for all output strides: the input must survive. */
        fill_interleaved(in, ref_in, N, istride);
        for (int ostride = 1; ostride <= 3; ++ostride) {
            // Neighbouring transforms are one element apart, so a stride of s has room for s of
            // them. With istride 3 and ostride 2 only two fit in the output.
            const int howmany = istride < ostride ? istride : ostride;
            if (istride == 1 && ostride == 1 && !coin_flip())
                vreknd_one(plan, in, out);
            else
                vreknd(plan, howmany, in, istride, 1, out, ostride, 1);
            vreknd(ref_plan, 1, ref_in, 1, 1, ref_out, 1, 1);
            check_interleaved(out, ostride, howmany, ref_out, N, "testnd_out_of_place: wrong answer");
        }
    }

    vreknd_destroy_plan(plan);
    vrek_free(ref_out);
    vrek_free(ref_in);
    vrek_free(out);
    vrek_free(in);
}

static vreknd_plan create_in_place_plan(int rank, const int *dims, int dir, int flags, vrek_complex *data,
                                        int alt_api, int specific)
{
    // The rank-specific calls exist for two and three dimensions; with any other rank alt_api has
    // no effect and the general call is used.
    if (alt_api && rank == 2)
        return specific ? vrek2d_create_plan_specific(dims[0], dims[1], dir, flags, data, 1, NULL, 1)
                        : vrek2d_create_plan(dims[0], dims[1], dir, flags);
    if (alt_api && rank == 3)
        return specific ? vrek3d_create_plan_specific(dims[0], dims[1], dims[2], dir, flags, data, 1, NULL, 1)
                        : vrek3d_create_plan(dims[0], dims[1], dims[2], dir, flags);
    return specific ? vreknd_create_plan_specific(rank, dims, dir, flags, data, 1, NULL, 1)
                    : vreknd_create_plan(rank, dims, dir, flags);
}

void testnd_in_place(int rank, const int *dims, int dir, vreknd_plan ref_plan, int alt_api, int specific,
                     int force_buf)
{
    int flags = plan_flags_under_test(VREK_IN_PLACE);
    if (force_buf)
        flags |= VREK_FORCE_BUFFERED;

    const int N = (int)nd_points(rank, dims);
    vrek_complex *data = alloc_complex(3 * (int64_t)N);
    vrek_complex *ref_in = alloc_complex(N);
    vrek_complex *ref_out = alloc_complex(N);

    vreknd_plan plan = create_in_place_plan(rank, dims, dir, flags, data, alt_api, specific);
    if (!plan)
        fatal("can't create plan");

    // The stride equals howmany, so the copies fill the first howmany * N elements of data without
    // gaps.
    for (int howmany = 1; howmany <= 3; ++howmany) {
        // Fresh data is needed each round, because the previous transform overwrote its input.
        fill_interleaved(data, ref_in, N, howmany);
        if (howmany == 1 && !coin_flip())
            vreknd_one(plan, data, NULL);
        else
            vreknd(plan, howmany, data, howmany, 1, NULL, 1, 1);
        vreknd(ref_plan, 1, ref_in, 1, 1, ref_out, 1, 1);
        check_interleaved(data, howmany, howmany, ref_out, N, "testnd_in_place: wrong answer");
    }

    vreknd_destroy_plan(plan);
    vrek_free(ref_out);
    vrek_free(ref_in);
    vrek_free(data);
}

void testnd_correctness(struct size_spec size, int dir, int alt_api, int specific, int force_buf)
{
    // Created without VREK_IN_PLACE, since it is run from one array into another and its input has
    // to survive.
    vreknd_plan ref_plan = vreknd_create_plan(size.rank, size.dims, dir, measure_flag | wisdom_flag);
    if (!ref_plan)
        fatal("can't create plan");

    // Must come first: it proves the reference plan before the other two tests trust its results,
    // and it rejects sizes that do not fit the int they use.
    testnd_ergun(size.rank, size.dims, dir, ref_plan);
    testnd_out_of_place(size.rank, size.dims, dir, ref_plan);
    testnd_in_place(size.rank, size.dims, dir, ref_plan, alt_api, specific, force_buf);

    // The tests above only borrow the reference plan; it is created and destroyed here.
    vreknd_destroy_plan(ref_plan);
}
