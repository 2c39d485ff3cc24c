// One-dimensional real plans: the record behind an rvrek_plan handle and the
// engine that runs it.  Even n runs on a complex transform of n/2 points
// (pairs of reals as complex values, then a split with direct twiddles);
// odd n runs two lines at a time through one complex transform of n points
// (one line in the real part, the next in the imaginary part), or one line
// alone when the caller asks for one transform at a time.  Contiguous
// half-complex lines of a length with a line kernel (line_kernels.h) take
// one call of it each instead.
#pragma once

#include <cstdint>
#include <utility>

#include "plan_record.h"
#include "recipe.h"
#include "line_kernels.h"
#include "line_layouts.h"
#include "scratch_cache.h"
#include "threads.h"
#include "complex/roots.h"
#include <vrek/vrek.h>

namespace vrk::real {

enum class Algorithm : int { half_length = 1, paired = 2 };

struct RealPlan {
    PlanRecordBase base;  // first, so that the handle points at pub
    Algorithm algorithm;
    i64 n;
    i64 len;    // length of the complex sub-plan: n/2 (half_length) or n (paired)
    i64 chunk;  // complex transforms per call of the sub-plan
    i64 group;  // lines per complex transform: 1, or 2 when paired
    vrek_plan sub;
    cx::C* twiddle;         // half_length: exp(dir 2 pi i k/n), k = 0 .. len/2
    double* split_twiddle;  // the same for the vector split, or null where it does not run
    vrek_complex* scratch;  // owned by the plan (worker 0's); null for thread-safe plans
    LineFn line;            // one contiguous line in one call, where n has a line kernel; else null
    const char* line_form;  // the line kernel's form (LineKernel), for the description
    bool line_batches;      // whether batches run it too, line after line
};

// Largest number of lines (or pairs) per sub-plan call.
constexpr i64 kMaxChunk = 64;

// From this half length on, a plan keeps one buffer of a line: strided lines
// are gathered into it and transformed in place there, and the split runs
// on direct twiddles only, so that the plan holds at most n complex values.
constexpr i64 kOneBufferLength = i64{1} << 19;
inline bool one_buffer(const RealPlan& p) {
    return p.algorithm == Algorithm::half_length && p.len >= kOneBufferLength;
}

// Whether a call of howmany contiguous half-complex lines runs one call of
// the line kernel each.
inline bool line_by_line(const RealPlan& p, i64 howmany) {
    return p.line && (howmany == 1 || p.line_batches);
}

// Builds a plan and hands it to rvrek_plan_hook; null for a bad n or dir,
// or when the complex library refuses the sub-plan.
RealPlan* create_plan(int n, int dir, int flags);
void destroy_plan(RealPlan* plan);

// The record behind a handle; ends the program for a null or complex plan.
RealPlan& checked(vrek_plan handle, const char* caller);

inline vrek_plan handle_of(RealPlan* p) { return &p->base.pub; }
inline bool thread_safe(const RealPlan& p) { return (p.base.pub.flags & VREK_FLAG_128) != 0; }

// Complex elements of scratch one engine call needs.
i64 scratch_elems(const RealPlan& p);
// Bytes of one worker's scratch: scratch_elems values and room to place
// them apart from the caller's arrays in the page.
inline std::size_t scratch_bytes(const RealPlan& p) {
    return sizeof(vrek_complex) * static_cast<std::size_t>(scratch_elems(p)) + scratch::kPageSlack;
}

// The plan's structure as a recipe (what wisdom stores).
Recipe recipe_of(const RealPlan& p);

// Prints the plan's description on stdout, indented by `indent` spaces.
void describe(const RealPlan& p, int indent);

// howmany lines of n reals (line t at in + t*idist, element j at j*istride)
// to their spectra.  in is only read; a sink may point into in when every
// line's output lies within that line's own input.
template <class Sink>
void forward(const RealPlan& p, i64 howmany, const double* in, i64 istride, i64 idist, const Sink& out,
             vrek_complex* scratch);

// howmany spectra to lines of n reals; the same rules with roles swapped.
template <class Source>
void backward(const RealPlan& p, i64 howmany, const Source& in, double* out, i64 ostride, i64 odist,
              vrek_complex* scratch);

// Runs f(first, count, scratch) over parts of [0, items) on the plan's
// threads, each part starting at a multiple of align, with its worker's
// engine scratch.  An item costs about flops floating-point operations.
// A one-thread plan, or work of one aligned part, runs in one part without
// planning a split: on short lines that planning costs as much as the
// transform.
// The scratch lies at a page offset away from a and b, the caller's arrays.
template <class F>
void split_items(const RealPlan& p, i64 items, i64 align, double flops, const void* a, const void* b, F&& f) {
    const std::size_t bytes = scratch_bytes(p);
    auto part = [&](i64 first, i64 end, int) {
        scratch::WorkerScratch sc(p.scratch, bytes, bytes);
        f(first, end - first, static_cast<vrek_complex*>(scratch::apart_in_page(sc.get(), a, b)));
    };
    if (p.base.threads <= 1 || items <= align)
        part(0, items, 0);
    else
        threads::parallel_for(p.base.threads, items, align, threads::min_chunk_for(flops), std::move(part));
}

// The same over howmany lines, split where a sub-plan call starts, so that
// every line goes through the complex sub-plan as in one serial call.
template <class F>
void split_lines(const RealPlan& p, i64 howmany, const void* a, const void* b, F&& f) {
    const i64 align = p.chunk * p.group;
    const double flops = p.base.threads <= 1 || howmany <= align ? 0.0 : 0.5 * threads::transform_flops(p.n);
    split_items(p, howmany, align, flops, a, b, static_cast<F&&>(f));
}

}  // namespace vrk::real
