// Building engines from recipes, and the cache that shares them.
#include "engine.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "fourstep.h"
#include "recipe_cost.h"
#include "step_factory.h"
#include "threads.h"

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

Engine* build(const Recipe& r, int dir, int threads, const SubEngineVisitor& v) {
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
    } else if (r.name == "fourstep") {
        Engine* s1 = acquire_sub(*e, r.children[0], dir, v);
        Engine* s2 = s1 ? acquire_sub(*e, r.children[1], dir, v) : nullptr;
        if (!s2) {
            destroy_object(e);
            return nullptr;
        }
        e->steps.push_back(make_fourstep_step(r, dir, *s1, *s2, threads));
    } else if (r.name == "codelet" || r.name == "twopass") {
        const CodeletKernels kernels = whole_kernels(r);
        e->steps.push_back(make_whole_step(kernels, dir));
        e->whole = kernels.fn[0][dir > 0 ? 1 : 0];
        const AheadKernels ahead = whole_ahead_kernels(r);
        e->whole_ahead = ahead.fn[dir > 0 ? 1 : 0];
        e->whole_ahead_from = ahead.from_bytes;
        e->whole_ahead_near = ahead.near[dir > 0 ? 1 : 0];
        e->whole_batch = whole_batch_kernels(r).fn[dir > 0 ? 1 : 0];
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
    e->scratch_apart = e->single_in_place() ? e->steps[0]->work_size_apart() : e->scratch;
    return e;
}

}  // namespace

Engine::~Engine() {
    for (Step* s : steps) destroy_object(s);
    for (Engine* s : subs) release_engine(s);
    RootTable::release(roots);
}

// Wisdom written before 128 and 256 ran as quarters names their two-pass
// plans by the first pass's length; such a line still means this length's
// two-pass kernel.
namespace {
long long former_two_pass_radix(long long n) { return n == 128 ? 8 : n == 256 ? 16 : 0; }
}  // namespace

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
    if (r.name == "twopass") {
        if (r.params.size() != 2 || !r.children.empty()) return false;
        const long long radix = r.params[1];
        return (radix == 8 && eighths_radix(n) != 0) ||
               (two_pass_radix(n) != 0 && (radix == two_pass_radix(n) || radix == former_two_pass_radix(n)));
    }
    if (r.name == "bluestein") {
        if (r.params.size() != 2 || r.children.size() != 1 || n < 2) return false;
        long long m = r.params[1];
        return m >= 2 * n - 1 && m <= 4 * n && m <= INT_MAX && recipe_solves(r.children[0], m);
    }
    if (r.name == "fourstep") return fourstep_solves(r, n);
    if (r.name == "rader") {
        if (r.params.size() != 1 || r.children.size() != 1 || n < 3 || !is_prime(n)) return false;
        return recipe_solves(r.children[0], n - 1);
    }
    return false;
}

namespace {

// Costs of the kinds above, for the whole-recipe bound (recipe_cost.h).
// Work is about flops per transform, memory counts complex values: a
// Stockham chain holds its roots and two buffers; a convolution holds its
// chirp or kernel and a buffer, and runs its one child forward and back.
bool stockham_cost(const Recipe& r, const RecipeCost*, std::size_t, RecipeCost& c) {
    if (r.params.empty()) return false;
    const double n = static_cast<double>(r.params[0]);
    c.work = 8.0 * n * static_cast<double>(r.params.size() - 1);
    c.memory = 3.0 * n;
    return true;
}

bool convolution_cost(const Recipe& r, const RecipeCost* child, std::size_t count, RecipeCost& c) {
    if (r.params.empty() || count != 1) return false;
    const double n = static_cast<double>(r.params[0]);
    const double m = r.name == "bluestein" && r.params.size() > 1 ? static_cast<double>(r.params[1]) : n - 1;
    c.work = 2.0 * child[0].work + 6.0 * m + 12.0 * n;
    c.memory = child[0].memory + 2.0 * m + n;
    return true;
}

// A codelet or two codelet passes: counted as a Stockham chain of three
// passes would be, so that the bound never refuses a chain the codelet's
// estimate would have allowed.
bool whole_cost(const Recipe& r, const RecipeCost*, std::size_t count, RecipeCost& c) {
    if (r.params.empty() || count != 0) return false;
    const double n = static_cast<double>(r.params[0]);
    c.work = 24.0 * n;
    c.memory = 3.0 * n;
    return true;
}

// Four-step: n2 transforms of length n1 and n1 of length n2, twiddles from
// small tables, one work buffer of n.
bool fourstep_cost(const Recipe& r, const RecipeCost* child, std::size_t count, RecipeCost& c) {
    if (r.params.size() < 2 || count != 2 || r.params[1] < 1) return false;
    const double n = static_cast<double>(r.params[0]);
    const double n1 = static_cast<double>(r.params[1]);
    const double n2 = n / n1;
    c.work = n2 * child[0].work + n1 * child[1].work + 8.0 * n;
    c.memory = child[0].memory + child[1].memory + n + 2.0 * (n1 + n2);
    return true;
}

const bool costs_registered = [] {
    register_node_cost("fourstep", fourstep_cost);
    register_node_cost("stockham", stockham_cost);
    register_node_cost("codelet", whole_cost);
    register_node_cost("twopass", whole_cost);
    register_node_cost("bluestein", convolution_cost);
    register_node_cost("rader", convolution_cost);
    return true;
}();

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
    // Steps that split their passes among threads size their scratch for
    // the count in force.
    const int thread_count = threads::count_in_force();
    if (key.find("fourstep") != String::npos) {
        char count[16];
        std::snprintf(count, sizeof count, "|t%d", thread_count);
        key += count;
    }
    if (Engine* e = find_cached(key)) {
        visit_subs(*e, v);
        return e;
    }
    Engine* e = build(r, dir, thread_count, v);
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
