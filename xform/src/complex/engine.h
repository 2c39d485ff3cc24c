// The executable form of a one-dimensional complex transform: an immutable
// chain of steps built from a Recipe, shared by every plan with the same
// recipe and direction through a reference-counted cache.
#pragma once

#include <cstddef>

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
    const RootTable* roots = nullptr;
    Vector<Engine*> subs;  // engines the steps run (Bluestein's, Rader's inner transforms)
    String key;
    int refs = 1;

    Engine() = default;
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    ~Engine();

    // One transform of contiguous data; in == out is allowed.  scratch holds
    // this->scratch elements and never overlaps in or out.
    template <class T>
    void execute(const cplx<T>* in, cplx<T>* out, cplx<T>* scratch) const;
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
    if (count == 1 && steps[0]->in_place_ok()) {
        steps[0]->run(in, out, sc);
        return;
    }
    cplx<T>* s1 = sc;
    cplx<T>* s2 = sc + n;
    cplx<T>* work = sc + 2 * n;
    if (count == 1) {
        if (in != out) {
            steps[0]->run(in, out, work);
            return;
        }
        steps[0]->run(in, s2, work);
        for (long long j = 0; j < n; ++j) out[j] = s2[j];
        return;
    }
    // The last step writes out; earlier ones alternate with s1.  In place,
    // the first step must not write the input it reads, so it goes to s2.
    const cplx<T>* src = in;
    for (std::size_t p = 0; p < count; ++p) {
        cplx<T>* dst = ((count - 1 - p) % 2 == 0) ? out : s1;
        if (p == 0 && dst == in) dst = s2;
        steps[p]->run(src, dst, work);
        src = dst;
    }
}

}  // namespace vrk::cx
