/*
 * Creates, sizes, describes and frees the record behind a complex plan. Creation takes over an
 * engine reference, settles how many transforms a block holds, derives the scratch size from that
 * and allocates the scratch unless the plan is thread-safe. A plan limited to unit strides is
 * sized through the same test that decides whether a batch runs in blocks, so the two must stay in
 * agreement. Printing walks the engine's recipe tree recursively and appends text for each node.
 */
#include "complex_plan.h"

#include "kernel_table.h"
#include "scratch_cache.h"
#include "step_factory.h"
#include "threads.h"

#include <cstdio>
#include <new>

namespace vrk::cx {

namespace {

// Longest transform for which the batched path pays: its lane buffers
// should stay within the caches.
constexpr long long kMaxBatchedLength = 4096;

// The downcast holds because make_plan_record installs this function on ComplexPlan records.
void print_complex_plan(const PlanRecordBase* base) {
    const auto* p = static_cast<const ComplexPlan*>(base);
    const int flags = p->pub.flags;
    String text = describe_recipe(p->engine->recipe);
    std::printf("vrek plan: n = %d, %s, %s, %s%s, threads: %d\n", p->pub.n, p->pub.dir < 0 ? "forward" : "backward",
                (flags & VREK_IN_PLACE) ? "in place" : "out of place",
                (flags & VREK_MEASURE) ? "measured" : "estimated", (flags & VREK_FLAG_128) ? ", thread-safe" : "",
                p->threads);
    std::printf("  algorithm: %s\n", text.c_str());
    std::printf("  recipe: %s\n", recipe_to_text(p->engine->recipe).c_str());
    char lanes[64];
    std::snprintf(lanes, sizeof lanes, "strided batches %d transforms per block", p->lanes);
    std::printf("  buffering: strided data gathered into aligned scratch; %s; scratch %s\n",
                p->lanes > 1 ? lanes : "batches one transform at a time",
                p->scratch ? (p->threads > 1 ? "owned by the plan for one thread, per-thread for the others"
                                             : "owned by the plan")
                           : "per-thread, reused across calls");
    std::printf("  kernels: %s\n", kernel_family());
}

// Appends to out, so nested recipes land inside their parent's brackets; buf holds one piece at a
// time and nesting depth does not strain it. A name matched by no branch is printed as Rader, so a
// new kind of recipe needs its own branch before the last test.
void describe_into(const Recipe& r, String& out) {
    char buf[128];
    if (r.name == "stockham") {
        std::snprintf(buf, sizeof buf, "Stockham %lld", r.params[0]);
        out += buf;
        for (std::size_t i = 1; i < r.params.size(); ++i) {
            std::snprintf(buf, sizeof buf, "%s%lld", i == 1 ? " = " : " x ", r.params[i]);
            out += buf;
        }
        return;
    }
    if (r.name == "fourstep") {
        std::snprintf(buf, sizeof buf, "four-step %lld = %lld x %lld [", r.params[0], r.params[1],
                      r.params[0] / r.params[1]);
        out += buf;
        describe_into(r.children[0], out);
        out += ", ";
        describe_into(r.children[1], out);
        out += "]";
        return;
    }
    if (r.name == "codelet") {
        std::snprintf(buf, sizeof buf, "codelet %lld (straight-line, in registers)", r.params[0]);
        out += buf;
        return;
    }
    if (r.name == "twopass") {
        const long long sections = two_pass_sections(r), first = two_pass_first_radix(r);
        const long long section = r.params[0] / sections;
        // With n = 1024, 8 sections and a first radix of 16, the section is 128 and the text ends
        // "1024 = 8 x (16 x 8)". A first radix of 0 means no split was found, and the test keeps
        // it out of the division.
        std::snprintf(buf, sizeof buf, "radix %lld over %s of two codelet passes: %lld = %lld x (%lld x %lld)",
                      sections, sections == 8 ? "eighths" : "quarters", r.params[0], sections, first,
                      first ? section / first : 0);
        out += buf;
        if (sections == 4 && alone_on_quads(r.params[0])) out += " (alone: 4 x 32 on 512-bit quads)";
        return;
    }
    if (r.name == "bluestein")
        std::snprintf(buf, sizeof buf, "Bluestein %lld by convolution of length %lld [", r.params[0], r.params[1]);
    else
        std::snprintf(buf, sizeof buf, "Rader %lld by convolution of length %lld [", r.params[0], r.params[0] - 1);
    out += buf;
    describe_into(r.children[0], out);
    out += "]";
}

}  // namespace

String describe_recipe(const Recipe& r) {
    String out;
    describe_into(r, out);
    return out;
}

// Eight lanes where the AVX-512 kernels run and every step of the engine
// is a kernel of the tables, which have a V8 slot there: a Stockham chain
// or a codelet.  The convolutions compute their products themselves, in
// code built for the baseline.
bool wide_lanes(const Engine& e) {
    const String& kind = e.recipe.name;
    // Only the outermost recipe is looked at. A four-step recipe fails the test like the
    // convolutions, whatever its children are.
    return cpu_has_avx512vl() && (kind == "stockham" || kind == "codelet" || kind == "twopass");
}

int batch_lanes(const Engine& e, int flags) {
    // At the limit, eight lanes of 4096 values of 16 bytes already take 512 KiB before any work
    // space.
    if ((flags & VREK_NO_BATCHING) || e.n < 2 || e.n > kMaxBatchedLength) return 1;
    if (wide_lanes(e)) return 8;
    return cpu_has_avx2() ? 4 : 2;
}

std::size_t call_scratch_bytes(const Engine& e, int lanes, bool blocks, bool strided, bool apart) {
    std::size_t n = static_cast<std::size_t>(e.n);
    // The extra n values are the gather buffer, dropped when the engine has a strided step.
    std::size_t single = ((apart ? e.scratch_apart : e.scratch) + (strided && !e.strided_step() ? n : 0)) * sizeof(C);
    if (!blocks || lanes <= 1) return single;
    // Each lane needs work space and a gathered copy: with e.scratch = n = 1000 and 8 lanes, 2000
    // x 16 x 8 = 256000 bytes. The larger size is returned because the same call may also run
    // transforms singly.
    std::size_t block = (e.scratch + n) * sizeof(C) * static_cast<std::size_t>(lanes);
    return block > single ? block : single;
}

bool runs_in_blocks(int lanes, int howmany, long long is, long long os) {
    if (howmany < 2 || lanes < 2) return false;
    // Without AVX2 even unit-stride batches go in blocks; with it, one stride other than 1 is
    // enough.
    return !(cpu_has_avx2() && is == 1 && os == 1);
}

ComplexPlan* make_plan_record(Engine* e, int flags, bool unit_stride) {
    // destroy_plan_record frees this memory without running a destructor, so members must not own
    // anything that needs one.
    auto* p = new (vrek_malloc(sizeof(ComplexPlan))) ComplexPlan();
    p->pub = {static_cast<int>(e->n), 1, e->dir, flags};
    p->kind = PlanKind::complex1d;
    p->print = print_complex_plan;
    p->threads = threads::count_in_force();
    p->engine = e;
    p->whole = e->whole;
    p->lanes = batch_lanes(*e, flags);
    const bool thread_safe = (flags & VREK_FLAG_128) != 0;
    p->unit_only = unit_stride && !thread_safe;
    // Out-of-place plans own what out-of-place calls need; an in-place call
    // of one that needs more gets its scratch per call.
    const bool apart = (flags & VREK_IN_PLACE) == 0;
    // A batch of 2 at unit strides stands for every larger one, since the test only asks for at
    // least two.
    p->scratch_bytes = p->unit_only ? call_scratch_bytes(*e, p->lanes, runs_in_blocks(p->lanes, 2, 1, 1), false, apart)
                                    : call_scratch_bytes(*e, p->lanes, true, true, apart);
    if (p->scratch_bytes > 0) p->scratch_bytes += scratch::kPageSlack;
    // A thread-safe plan still records scratch_bytes, though it owns no buffer.
    p->scratch = thread_safe ? nullptr : vrek_malloc(p->scratch_bytes);
    return p;
}

void destroy_plan_record(ComplexPlan* p) {
    if (!p) return;
    release_engine(p->engine);
    vrek_free(p->scratch);
    vrek_free(p);
}

void die_not_complex_plan(vrek_plan plan) {
    vrek_die(plan ? "vrek: not a complex plan\n" : "vrek: null plan\n");
}

}  // namespace vrk::cx
