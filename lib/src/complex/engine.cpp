// Building engines from recipes, and the cache that shares them.
#include "engine.h"

#include <climits>
#include <cstdio>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "step_factory.h"

namespace vrk::cx {

namespace {

bool is_prime(long long p) {
    if (p < 2) return false;
    for (long long f = 2; f * f <= p; ++f)
        if (p % f == 0) return false;
    return true;
}

struct KeyHash {
    std::size_t operator()(const String& s) const { return std::hash<std::string_view>{}(std::string_view(s)); }
};
using Cache = std::unordered_map<String, Engine*, KeyHash, std::equal_to<String>,
                                 Allocator<std::pair<const String, Engine*>>>;

Cache& cache() {
    static Cache c;
    return c;
}
std::mutex& cache_mutex() {
    static std::mutex mu;
    return mu;
}

void visit_subs(Engine& e, const SubEngineVisitor& v) {
    for (Engine* s : e.subs) {
        visit_subs(*s, v);
        if (v.visit) v.visit(*s, v.context);
    }
}

// Acquires the engine of child in direction d and shows it to the visitor
// before the caller uses it.
Engine* acquire_sub(Engine& parent, const Recipe& child, int d, const SubEngineVisitor& v) {
    Engine* s = acquire_engine(child, d, v);
    if (!s) return nullptr;
    parent.subs.push_back(s);
    if (v.visit) v.visit(*s, v.context);
    return s;
}

Engine* build(const Recipe& r, int dir, const SubEngineVisitor& v) {
    Engine* e = make_object<Engine>();
    e->n = r.params[0];
    e->dir = dir;
    e->recipe = r;
    std::size_t work = 0;
    if (r.name == "stockham") {
        if (e->n > 1) e->roots = RootTable::acquire(e->n);
        long long l1 = 1;
        for (std::size_t i = 1; i < r.params.size(); ++i) {
            int radix = static_cast<int>(r.params[i]);
            e->steps.push_back(make_radix_step(radix, e->n, l1, dir, *e->roots));
            l1 *= radix;
        }
    } else if (r.name == "codelet" || r.name == "twopass") {
        const CodeletKernels kernels = whole_kernels(r);
        e->steps.push_back(make_whole_step(kernels, dir));
        e->whole = kernels.fn[0][dir > 0 ? 1 : 0];
    } else {
        // One forward engine serves the convolution's both transforms.
        Engine* f = acquire_sub(*e, r.children[0], -1, v);
        if (!f) {
            destroy_object(e);
            return nullptr;
        }
        Step* s = r.name == "bluestein" ? make_bluestein_step(r, dir, *f) : make_rader_step(r, dir, *f);
        e->steps.push_back(s);
    }
    for (Step* s : e->steps)
        if (s->work_size() > work) work = s->work_size();
    // execute() uses s1 (n elements) before the steps' work area, unless a
    // single step runs in place.
    std::size_t buffers = e->single_in_place() ? 0 : static_cast<std::size_t>(e->n);
    e->scratch = buffers + work;
    return e;
}

}  // namespace

Engine::~Engine() {
    for (Step* s : steps) destroy_object(s);
    for (Engine* s : subs) release_engine(s);
    RootTable::release(roots);
}

bool recipe_solves(const Recipe& r, long long n) {
    if (n < 1 || n > INT_MAX || r.params.empty() || r.params[0] != n) return false;
    if (r.name == "stockham") {
        if (!r.children.empty()) return false;
        long long product = 1;
        for (std::size_t i = 1; i < r.params.size(); ++i) {
            long long radix = r.params[i];
            if (!is_kernel_radix(radix) || product > n / radix) return false;
            product *= radix;
        }
        return product == n;
    }
    if (r.name == "codelet") return r.params.size() == 1 && r.children.empty() && is_codelet_length(n);
    if (r.name == "twopass") return r.params.size() == 2 && r.children.empty() && r.params[1] != 0 &&
                                       r.params[1] == two_pass_radix(n);
    if (r.name == "bluestein") {
        if (r.params.size() != 2 || r.children.size() != 1 || n < 2) return false;
        long long m = r.params[1];
        return m >= 2 * n - 1 && m <= 4 * n && m <= INT_MAX && recipe_solves(r.children[0], m);
    }
    if (r.name == "rader") {
        if (r.params.size() != 1 || r.children.size() != 1 || n < 3 || !is_prime(n)) return false;
        return recipe_solves(r.children[0], n - 1);
    }
    return false;
}

namespace {

Engine* find_cached(const String& key) {
    std::lock_guard<std::mutex> lock(cache_mutex());
    auto it = cache().find(key);
    if (it == cache().end()) return nullptr;
    ++it->second->refs;
    return it->second;
}

}  // namespace

Engine* acquire_engine(const Recipe& r, int dir, SubEngineVisitor v) {
    if ((dir != 1 && dir != -1) || r.params.empty() || !recipe_solves(r, r.params[0])) return nullptr;
    String key = recipe_to_text(r);
    key += dir > 0 ? "|+" : "|-";
    if (Engine* e = find_cached(key)) {
        visit_subs(*e, v);
        return e;
    }
    Engine* e = build(r, dir, v);
    if (!e) return nullptr;
    Engine* other = nullptr;
    {
        std::lock_guard<std::mutex> lock(cache_mutex());
        auto [it, inserted] = cache().try_emplace(key, e);
        if (inserted) {
            e->key = key;
        } else {  // built concurrently by another thread
            ++it->second->refs;
            other = it->second;
        }
    }
    if (!other) return e;
    destroy_object(e);
    return other;
}

void retain_engine(Engine* e) {
    std::lock_guard<std::mutex> lock(cache_mutex());
    ++e->refs;
}

void release_engine(Engine* e) {
    if (!e) return;
    {
        std::lock_guard<std::mutex> lock(cache_mutex());
        if (--e->refs > 0) return;
        auto it = cache().find(e->key);
        if (it != cache().end() && it->second == e) cache().erase(it);
        if (cache().empty()) Cache().swap(cache());  // give the buckets back
    }
    destroy_object(e);
}

}  // namespace vrk::cx
