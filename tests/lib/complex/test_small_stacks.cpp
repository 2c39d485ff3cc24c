// Transforms on a caller thread whose stack is small: 64 KB pthread stacks
// exist, and the two-pass lengths' intermediates of a lane block (64 KB at
// 1024, 128 KB at 2048) overflowed one before they moved off the stack.
#include <gtest/gtest.h>

#include <pthread.h>

#include <string>
#include <vector>

#include "reference.h"
#include <vrek/vrek.h>

namespace {

constexpr double kTolerance = 2e-15;
constexpr std::size_t kSmallStack = 64 * 1024;

struct Batch {
    int n, flags, howmany, stride;  // stride 1: contiguous
};

// The lane block (strided), single transforms (contiguous) and plans with
// and without scratch of their own.
const Batch kBatches[] = {
    {1024, VREK_ESTIMATE, 4, 2},  {2048, VREK_ESTIMATE, 4, 2},  {1024, VREK_FLAG_128, 6, 3},
    {2048, VREK_FLAG_128, 2, 1},  {1024, VREK_ESTIMATE, 1, 1},  {512, VREK_ESTIMATE, 4, 2},
};

struct StackCall {
    vrek_plan plan;
    Batch b;
    const std::vector<vrek_complex>* in;
    std::vector<vrek_complex>* out;
};

void* run_batch(void* arg) {
    auto* r = static_cast<StackCall*>(arg);
    const int dist = r->b.n * r->b.stride;
    vrek(r->plan, r->b.howmany, const_cast<vrek_complex*>(r->in->data()), r->b.stride, dist, r->out->data(),
         r->b.stride, dist);
    return nullptr;
}

void run_on_small_stack(StackCall& r) {
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, kSmallStack), 0);
    pthread_t t;
    ASSERT_EQ(pthread_create(&t, &attr, run_batch, &r), 0);
    ASSERT_EQ(pthread_join(t, nullptr), 0);
    pthread_attr_destroy(&attr);
}

TEST(SmallStacks, TwoPassBatchesRunOnA64KBStack) {
    for (const Batch& b : kBatches) {
        vrek_plan p = vrek_create_plan(b.n, VREK_FORWARD, b.flags);
        ASSERT_NE(p, nullptr);
        const int dist = b.n * b.stride;
        const std::vector<vrek_complex> x = ref::random_input(static_cast<std::size_t>(dist) * b.howmany, b.n);
        std::vector<vrek_complex> y(x.size());
        StackCall r{p, b, &x, &y};
        run_on_small_stack(r);
        for (int t = 0; t < b.howmany; ++t)
            EXPECT_LT(ref::relative_error(y.data() + t * dist, b.stride,
                                          ref::transform(ref::widen(x.data() + t * dist, b.n, b.stride), -1)),
                      kTolerance)
                << "n = " << b.n << " howmany = " << b.howmany << " stride = " << b.stride << " transform " << t;
        vrek_destroy_plan(p);
    }
}

}  // namespace
