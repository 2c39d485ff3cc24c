// Plan creation: refused arguments, wrong plan kinds, the plan hook, wisdom
// of kind "real", plan printing and memory returned.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "real_reference.h"

namespace {

using namespace realtest;

// Checks what surrounds the real transform itself: bad arguments give a null plan, misuse at
// execution exits with status 2 and a message, and the hook, the printed text and the wisdom store
// reflect the plans that were made. The hook pointer and the wisdom store belong to the whole
// process, so the tests that set them reset them at their end. Printed plans are captured from
// stdout and matched by substring. The leak check that closes the tests needs every plan, buffer
// and exported string released before it.
TEST(RealPlanning, BadArgumentsGiveNoPlan) {
    // The first two pairs fail on the length, the others on the direction: 0, 2 and -2 lie just
    // beside the valid -1 and 1.
    const int bad_1d[][2] = {{0, VREK_FORWARD}, {-5, VREK_BACKWARD}, {8, 0}, {8, 2}, {8, -2}};
    for (auto& c : bad_1d) {
        EXPECT_EQ(rvrek_create_plan(c[0], c[1], 0), nullptr) << c[0] << " " << c[1];
        EXPECT_EQ(rvrek_create_plan_specific(c[0], c[1], 0, nullptr, 1, nullptr, 1), nullptr);
    }
    // Holds 21 entries so that the rank 21 call has a full array behind it and is refused for its
    // rank; rank 20 on the same array must succeed.
    const int dims[21] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
    const int with_zero[3] = {4, 0, 4}, with_negative[2] = {-4, 4};
    EXPECT_EQ(rvreknd_create_plan(0, dims, VREK_FORWARD, 0), nullptr);
    EXPECT_EQ(rvreknd_create_plan(21, dims, VREK_FORWARD, 0), nullptr);
    EXPECT_EQ(rvreknd_create_plan(2, nullptr, VREK_FORWARD, 0), nullptr);
    EXPECT_EQ(rvreknd_create_plan(3, with_zero, VREK_FORWARD, 0), nullptr);
    EXPECT_EQ(rvrek2d_create_plan(with_negative[0], with_negative[1], VREK_BACKWARD, 0), nullptr);
    EXPECT_EQ(rvrek3d_create_plan(4, 4, 4, 7, 0), nullptr);
    rvreknd_plan rank20 = rvreknd_create_plan(20, dims, VREK_FORWARD, 0);
    EXPECT_NE(rank20, nullptr);
    rvreknd_destroy_plan(rank20);
    rvrek_destroy_plan(nullptr);
    rvreknd_destroy_plan(nullptr);
    vrek_check_memory_leaks();
}

// EXPECT_EXIT runs each statement in a child process, so the exit does not stop the test program
// and the plans made there need no destroy call here.
TEST(RealPlanningDeathTest, WrongPlansEndTheProgramWithAMessage) {
    double x[8] = {0};
    // A complex plan is accepted by the compiler where a real one is expected, so this mix-up can
    // only be found at run time.
    EXPECT_EXIT(
        {
            vrek_plan c = vrek_create_plan(8, VREK_FORWARD, 0);
            rvrek(c, 1, x, 1, 8, x, 1, 8);
        },
        testing::ExitedWithCode(2), "not a real");
    EXPECT_EXIT(rvrek(nullptr, 1, x, 1, 8, x, 1, 8), testing::ExitedWithCode(2), "null plan");
    EXPECT_EXIT(
        {
            rvreknd_plan b = rvrek2d_create_plan(2, 2, VREK_BACKWARD, 0);
            rvreknd_real_to_complex(b, 1, x, 1, 1, reinterpret_cast<vrek_complex*>(x), 1, 1);
        },
        testing::ExitedWithCode(2), "complex-to-real plan");
}

// Executes every plan it gets, allocates, draws random numbers: the plan
// returned must still compute the same transform.
std::vector<int> hooked_lengths;
// Kept to compare addresses with the plans returned; the entries own nothing.
std::vector<rvrek_plan> hooked_plans;
// Runs inside plan creation, so the plan must already be executable when the hook receives it.
void busy_hook(rvrek_plan p) {
    hooked_lengths.push_back(p->n);
    hooked_plans.push_back(p);
    const int n = p->n;
    // Room for two lines: for n = 12, a[0..11] is the input and a[12..23] the output of an
    // out-of-place plan.
    double* a = static_cast<double*>(vrek_malloc(sizeof(double) * n * 2));
    for (int j = 0; j < 2 * n; ++j) a[j] = std::rand() / 1000.0;
    // An in-place plan gets a null output and overwrites the first half of the buffer.
    rvrek(p, 1, a, 1, n, (p->flags & VREK_IN_PLACE) ? nullptr : a + n, 1, n);
    vrek_free(a);
}

TEST(RealPlanning, HookSeesEveryOneDimensionalPlanIncludingRows) {
    rvrek_plan_hook = busy_hook;
    hooked_lengths.clear();
    hooked_plans.clear();
    rvrek_plan p = rvrek_create_plan(12, VREK_FORWARD, VREK_IN_PLACE);
    ASSERT_EQ(hooked_plans.size(), 1u);
    EXPECT_EQ(hooked_plans[0], p);
    // Only the last dimension is transformed as real lines, so this plan adds length 10 to the
    // list and not 3 or 4.
    rvreknd_plan q = rvrek3d_create_plan(3, 4, 10, VREK_BACKWARD, VREK_MEASURE);
    rvreknd_plan r = rvreknd_create_plan(1, std::vector<int>{9}.data(), VREK_FORWARD, 0);
    // Cleared before anything else is planned; otherwise later tests would run the hook too.
    rvrek_plan_hook = nullptr;
    // MEASURE may build a second plan of the rows to time against the first.
    hooked_lengths.erase(std::unique(hooked_lengths.begin(), hooked_lengths.end()), hooked_lengths.end());
    // Merging adjacent repeats turns both {12, 10, 9} and {12, 10, 10, 9} into the same list.
    EXPECT_EQ(hooked_lengths, (std::vector<int>{12, 10, 9}));

    // The plans still compute the transform.
    std::vector<double> x(12), want(12);
    for (int j = 0; j < 12; ++j) x[j] = random_real();
    CVec c(12);
    for (int j = 0; j < 12; ++j) c[j] = {x[j], 0.0};
    want = pack_halfcomplex(12, complex_transform(12, VREK_FORWARD, c));
    // The plan is in place, so the result replaces x; want was computed from a copy taken before.
    rvrek_one(p, x.data(), nullptr);
    ErrorMeter e;
    for (int j = 0; j < 12; ++j) e.add(x[j], want[j]);
    EXPECT_LT(e.relative(), kTolerance);
    rvrek_destroy_plan(p);
    rvreknd_destroy_plan(q);
    rvreknd_destroy_plan(r);
    vrek_check_memory_leaks();
}

// With through_complex the real plan goes to the complex library's print function, which must
// recognise it and give the same text.
std::string captured_plan_text(rvrek_plan p, bool through_complex) {
    testing::internal::CaptureStdout();
    if (through_complex)
        vrek_print_plan(p);
    else
        rvrek_print_plan(p);
    return testing::internal::GetCapturedStdout();
}

TEST(RealPlanning, PrintedPlanShowsStructureAndSubPlan) {
    rvrek_plan p = rvrek_create_plan(64, VREK_BACKWARD, VREK_FLAG_128);
    const std::string text = captured_plan_text(p, false);
    EXPECT_NE(text.find("real plan n = 64, COMPLEX_TO_REAL"), std::string::npos) << text;
    // The 64 reals are handled as 32 complex points, so the sub-plan has half the length.
    EXPECT_NE(text.find("32 points"), std::string::npos) << text;
    EXPECT_NE(text.find("per-thread (thread-safe)"), std::string::npos) << text;
    EXPECT_EQ(captured_plan_text(p, true), text);
    rvrek_destroy_plan(p);

    rvreknd_plan q = rvrek2d_create_plan(6, 5, VREK_FORWARD, VREK_IN_PLACE);
    testing::internal::CaptureStdout();
    rvreknd_print_plan(q);
    const std::string nd = testing::internal::GetCapturedStdout();
    EXPECT_NE(nd.find("6x5, REAL_TO_COMPLEX"), std::string::npos) << nd;
    // The rows run along the last dimension, so a 6x5 plan contains a real plan of 5, not of 6.
    EXPECT_NE(nd.find("real plan n = 5"), std::string::npos) << nd;
    rvreknd_destroy_plan(q);
    vrek_check_memory_leaks();
}

// The line kernel's form follows the build alone, under the same recipe:
// the eighths of 1024 reals where the AVX-512 kernels run, the quarters
// elsewhere; no line kernel without SIMD.
TEST(RealPlanning, PrintedPlanNamesTheLineKernelsForm) {
    // The form expected with and without the AVX-512 kernels; null means that no line kernel may
    // be printed.
    struct Case {
        int n;
        const char *wide, *narrow;
    };
    for (const Case& c : {Case{64, "(quarters)", "(quarters)"}, Case{1024, "(eighths)", "(quarters)"},
                          Case{4096, "(quarters)", "(quarters)"}, Case{8192, nullptr, nullptr}}) {
        rvrek_plan p = rvrek_create_plan(c.n, VREK_FORWARD, VREK_ESTIMATE);
        const std::string text = captured_plan_text(p, false);
        rvrek_destroy_plan(p);
        // The longer name is tested first because it contains the shorter one; in the other order
        // an AVX-512 build would be taken for a plain AVX2 one.
        const char* want = text.find("kernels: avx2-fma+avx512vl") != std::string::npos ? c.wide
                           : text.find("kernels: avx2-fma") != std::string::npos     ? c.narrow
                                                                                     : nullptr;
        if (want)
            EXPECT_NE(text.find(want), std::string::npos) << text;
        else
            EXPECT_EQ(text.find("line kernel"), std::string::npos) << text;
    }
    vrek_check_memory_leaks();
}

TEST(RealWisdom, MeasuredPlansRecordAndWisdomChoosesTheStructure) {
    vrek_forget_wisdom();
    rvrek_plan p = rvrek_create_plan(48, VREK_FORWARD, VREK_MEASURE | VREK_USE_WISDOM);
    rvrek_destroy_plan(p);
    char* text = vrek_export_wisdom_to_string();
    ASSERT_NE(text, nullptr);
    // The search stops after the length, since the number of lines that follows is whatever the
    // measurement chose.
    EXPECT_NE(std::string(text).find("real 48 -1 0 rhalf(48,"), std::string::npos) << text;
    vrek_free(text);
    // Emptied so that the entry imported next is the only one that can decide the plan.
    vrek_forget_wisdom();

    // Imported wisdom decides the lines per sub-plan call.
    ASSERT_EQ(vrek_import_wisdom_from_string("vrek-wisdom 1\nreal 48 -1 0 rhalf(48,3)\nend\n"), 0);
    p = rvrek_create_plan(48, VREK_FORWARD, VREK_USE_WISDOM);
    EXPECT_NE(captured_plan_text(p, false).find("rhalf(48,3)"), std::string::npos);
    rvrek_destroy_plan(p);
    p = rvrek_create_plan(48, VREK_FORWARD, 0);  // without the flag wisdom is not consulted
    EXPECT_EQ(captured_plan_text(p, false).find("rhalf(48,3)"), std::string::npos);
    rvrek_destroy_plan(p);

    // Entries that do not fit their problem are refused, the store unchanged.
    for (const char* bad : {"real 48 -1 0 rpair(48,1)", "real 48 -1 0 rhalf(47,1)", "real 48 -1 0 rhalf(48,0)",
                            "real 47 1 0 rpair(47,2,3)", "real 48 1 512 rhalf(48,4)",
                            "real 47 1 512 rpair(47,1,2)", "real 47 1 0 rpair(47,2)",
                            // 64 lines of scratch where the planner takes one: 32 times its memory
                            "real 1048576 -1 0 rhalf(1048576,64)"}) {
        // Header and end line are valid, so only the entry can cause the refusal: rhalf(47,1) does
        // not match length 48, and rhalf(48,0) asks for zero lines per call.
        std::string t = std::string("vrek-wisdom 1\n") + bad + "\nend\n";
        EXPECT_NE(vrek_import_wisdom_from_string(t.c_str()), 0) << bad;
    }
    // The same length with 8 lines is accepted, so the refusal of 64 above comes from its cost and
    // not from the length.
    EXPECT_EQ(vrek_import_wisdom_from_string("vrek-wisdom 1\nreal 1048576 -1 0 rhalf(1048576,8)\nend\n"), 0);
    text = vrek_export_wisdom_to_string();
    // The entry for 48 must survive both the refused imports and the successful one for another
    // length.
    EXPECT_NE(std::string(text).find("rhalf(48,3)"), std::string::npos) << text;
    vrek_free(text);
    vrek_forget_wisdom();
    vrek_check_memory_leaks();
}

// A MEASURE plan keeps the complex sub-plan that ran its real line faster,
// which may be ESTIMATE's rather than the one measured alone; wisdom then
// holds the one it kept.
TEST(RealWisdom, MeasuredPlansRecordTheSubPlanTheyKeep) {
    for (int n : {2048, 1000, 8192}) {
        // Each length starts from an empty store, so no choice carries over from the one before.
        vrek_forget_wisdom();
        rvrek_plan p = rvrek_create_plan(n, VREK_FORWARD, VREK_MEASURE | VREK_USE_WISDOM);
        ASSERT_NE(p, nullptr);
        const std::string printed = captured_plan_text(p, false);
        // Planning the half length from wisdom alone, for example 1024 for n = 2048, yields the
        // sub-plan recipe that the real plan left in the store.
        vrek_plan wise = vrek_create_plan(n / 2, VREK_FORWARD, VREK_ESTIMATE | VREK_USE_WISDOM);
        testing::internal::CaptureStdout();
        vrek_print_plan(wise);
        const std::string sub = testing::internal::GetCapturedStdout();
        const std::size_t at = sub.find("recipe: ");
        ASSERT_NE(at, std::string::npos) << sub;
        // Compares the rest of the line from "recipe: " on, which must appear word for word in the
        // real plan's own text.
        EXPECT_NE(printed.find(sub.substr(at, sub.find('\n', at) - at)), std::string::npos) << printed << sub;
        vrek_destroy_plan(wise);
        rvrek_destroy_plan(p);
    }
    vrek_forget_wisdom();
    vrek_check_memory_leaks();
}

}  // namespace
