// The executable form of a one-dimensional complex transform: an immutable
// chain of steps built from a Recipe, shared by every plan with the same
// recipe and direction through a reference-counted cache.
#pragma once

#include <cstddef>

#include "kernel_table.h"
#include "memory.h"
#include "recipe.h"
#include "roots.h"
#include "step.h"

namespace vrk::cx {

struct Engine {
    long long n = 0;
    int dir = 0;
    Recipe recipe;  // what it was built from
    Vector<Step*> steps;     // applied in order, ping-ponging between buffers
    std::size_t scratch = 0;  // elements that execute() needs, of any lane type
    std::size_t scratch_apart = 0;  // the same when in != out (at most scratch)
    const RootTable* roots = nullptr;
    Vector<Engine*> subs;  // engines the steps run (Bluestein's, Rader's inner transforms)
    String key;
    int refs = 1;
    // Codelet engines: the whole transform of contiguous data in one call
    // (in == out allowed, no scratch); null otherwise.
    CodeletFn whole = nullptr;
    // The same for contiguous batches, asking for the next input as it runs;
    // null where it does not pay, and used only from batches of this many
    // bytes, input and output together; below that, the near form, if any.
    CodeletAheadFn whole_ahead = nullptr;
    std::size_t whole_ahead_from = 0;
    CodeletAheadFn whole_ahead_near = nullptr;
    // The same batches as one call, the transform inlined in its loop;
    // null where the engine has no such form.
    CodeletBatchFn whole_batch = nullptr;

    Engine() = default;
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    ~Engine();

    // One transform of contiguous data; in == out is allowed.  scratch holds
    // this->scratch elements and never overlaps in or out.
    template <class T>
    void execute(const cplx<T>* in, cplx<T>* out, cplx<T>* scratch) const;

    // One transform of buf, left in buf or in the first n elements of
    // scratch, whichever the last step wrote; returns that one.  Saves the
    // copy execute() needs in place, for callers that can read either.
    template <class T>
    cplx<T>* execute_between(cplx<T>* buf, cplx<T>* scratch) const;

    // Whether its steps pass the whole transform back and forth between
    // the output and the scratch.
    bool alternates_with_scratch() const { return steps.size() > 1; }

    // A lone step that runs in place needs no buffer of execute()'s own.
    bool single_in_place() const { return steps.size() == 1 && steps[0]->in_place_ok(); }

    // The lone step that runs strided data itself, if any: callers hand it
    // strided arrays instead of gathering them.
    const Step* strided_step() const { return steps.size() == 1 && steps[0]->strided_ok() ? steps[0] : nullptr; }
};

// Called with every sub-engine of an engine that acquire_engine returns,
// depth first, before the engine that holds it uses it.
struct SubEngineVisitor {
    void (*visit)(const Engine& e, void* context) = nullptr;
    void* context = nullptr;
};

// The engine of recipe r in direction dir, from the cache or newly built;
// null when r does not describe a transform this library can build.
Engine* acquire_engine(const Recipe& r, int dir, SubEngineVisitor visitor = {});
void retain_engine(Engine* e);
void release_engine(Engine* e);

// Structural check: does r compute a transform of length n?
bool recipe_solves(const Recipe& r, long long n);

template <class T>
void Engine::execute(const cplx<T>* in, cplx<T>* out, cplx<T>* sc) const {
    const std::size_t count = steps.size();
    if (count == 0) {  // n == 1
        if (in != out) out[0] = in[0];
        return;
    }
    if (single_in_place()) {
        steps[0]->run(in, out, sc);
        return;
    }
    cplx<T>* s1 = sc;
    cplx<T>* work = sc + n;
    if (count == 1) {
        if (in != out) {
            steps[0]->run(in, out, work);
            return;
        }
        steps[0]->run(in, s1, work);
        for (long long j = 0; j < n; ++j) out[j] = s1[j];
        return;
    }
    // The last step writes out; earlier ones alternate with s1.  In place
    // with an odd count the first step would overwrite its own input, so
    // the input moves to s1 first; one copy buys the second buffer.
    const cplx<T>* src = in;
    if (in == out && count % 2 == 1) {
        for (long long j = 0; j < n; ++j) s1[j] = in[j];
        src = s1;
    }
    for (std::size_t p = 0; p < count; ++p) {
        cplx<T>* dst = ((count - 1 - p) % 2 == 0) ? out : s1;
        steps[p]->run(src, dst, work);
        src = dst;
    }
}

template <class T>
cplx<T>* Engine::execute_between(cplx<T>* buf, cplx<T>* sc) const {
    const std::size_t count = steps.size();
    if (count == 0) return buf;
    if (single_in_place()) {
        steps[0]->run(buf, buf, sc);
        return buf;
    }
    cplx<T>* other = sc;
    cplx<T>* work = sc + n;
    cplx<T>* src = buf;
    for (std::size_t p = 0; p < count; ++p) {
        cplx<T>* dst = src == buf ? other : buf;
        steps[p]->run(src, dst, work);
        src = dst;
    }
    return src;
}

}  // namespace vrk::cx
