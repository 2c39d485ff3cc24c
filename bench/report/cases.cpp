/*
 * Builds the list of transforms for a named suite and derives figures such as flop counts from a
 * case's shape. suite_cases empties the caller's list and passes it to one suite builder, which
 * appends cases made by one_d, multi_d and batch. Names act as identities: add_1d looks through
 * everything listed so far, so the order in which a builder adds its groups decides which entry is
 * kept.
 */
#include "cases.h"

#include <algorithm>
#include <cmath>

namespace report {

long long Case::points() const {
    long long n = 1;
    for (int d : dims) n *= d;
    return n;
}

double Case::nominal_flops() const {
    const double n = static_cast<double>(points());
    // A complex 1024-point transform counts 5 x 1024 x 10 = 51200 flops, a real one 25600.
    const double one = 5.0 * n * std::log2(n) * (real ? 0.5 : 1.0);
    return one * howmany;
}

std::string Case::shape() const {
    std::string s;
    for (size_t k = 0; k < dims.size(); ++k) {
        if (k) s += 'x';
        s.append(std::to_string(dims[k]));
    }
    return s;
}

int Case::largest_prime_factor() const {
    int best = 1;
    for (int d : dims) {
        // The square is taken in long long so that it cannot overflow for d near the int limit.
        for (int p = 2; static_cast<long long>(p) * p <= d; ++p)
            while (d % p == 0) {
                best = std::max(best, p);
                d /= p;
            }
        // What remains of d is 1 or a single prime: 1536 is halved down to 3, the loop stops
        // because 9 > 3, and 3 is the result.
        best = std::max(best, d);
    }
    return best;
}

namespace {

// The name of a case: r or c for the input, then the shape.
std::string case_name(bool real, const std::string& shape) {
    std::string s(1, real ? 'r' : 'c');
    return s.append(shape);
}

bool power_of_two(int n) { return n > 0 && (n & (n - 1)) == 0; }

Case one_d(int n, bool real) {
    Case c;
    c.real = real;
    c.dims = {n};
    c.name = case_name(real, std::to_string(n));
    // Powers of two are tested first, so 2 is classed as one and not as a prime.
    if (real)
        c.klass = power_of_two(n) ? "real-pow2" : "real-mixed";
    else
        c.klass = power_of_two(n) ? "complex-pow2" : c.largest_prime_factor() == n ? "complex-prime" : "complex-mixed";
    return c;
}

Case multi_d(std::vector<int> dims, bool real) {
    Case c;
    c.real = real;
    c.dims = std::move(dims);
    c.klass = "nd";
    // shape() reads c.dims, so the name can only be built after the move above.
    c.name = case_name(real, c.shape());
    return c;
}

Case batch(int n, int howmany) {
    Case c = one_d(n, false);
    c.howmany = howmany;
    c.klass = "batch";
    // The suffix, as in c64#4096, keeps a batch apart from the single transform c64 when add_1d
    // compares names.
    c.name.append("#").append(std::to_string(howmany));
    return c;
}

// Adds 1-D cases in order, skipping sizes already listed.
void add_1d(std::vector<Case>& out, const std::vector<int>& sizes, bool real) {
    for (int n : sizes) {
        const std::string name = case_name(real, std::to_string(n));
        if (std::none_of(out.begin(), out.end(), [&](const Case& c) { return c.name == name; }))
            out.push_back(one_d(n, real));
    }
}

// Both ends are included. from must be positive, since doubling 0 would never end, and to at most
// 2^30, or n overflows.
std::vector<int> powers_of_two(int from, int to) {
    std::vector<int> v;
    for (int n = from; n <= to; n *= 2) v.push_back(n);
    return v;
}

void full_suite(int howmany, std::vector<Case>& out) {
    add_1d(out, {16, 64, 256, 1024, 4096, 16384, 65536, 262144, 1 << 20}, false);
    add_1d(out, {100, 1000, 1536, 3000, 10000, 46656, 1009, 8191, 65537}, false);
    add_1d(out, {64, 1024, 4096, 65536, 1000}, true);
    for (auto dims : std::vector<std::vector<int>>{{64, 64}, {256, 256}, {1024, 1024}, {32, 32, 32}, {64, 64, 64}})
        out.push_back(multi_d(dims, false));
    for (int n : {16, 64, 256, 1024, 1000}) out.push_back(batch(n, howmany));
    // The rest of the powers of two, for the plots.
    const size_t named = out.size();
    add_1d(out, powers_of_two(16, 1 << 20), false);
    add_1d(out, powers_of_two(16, 1 << 20), true);
    // Sizes the named list already holds were skipped above, so c64 stays a named case while c32,
    // first added here, is for plots only.
    for (size_t k = named; k < out.size(); ++k) out[k].plot_only = true;
}

void quick_suite(int howmany, std::vector<Case>& out) {
    add_1d(out, {16, 256, 1024, 16384}, false);
    add_1d(out, {1000, 1009}, false);
    add_1d(out, {64, 1024, 16384}, true);
    out.push_back(multi_d({64, 64}, false));
    out.push_back(batch(64, howmany));
    out.push_back(batch(1000, howmany));
}

void threads_suite(std::vector<Case>& out) {
    out.push_back(multi_d({1024, 1024}, false));
    out.push_back(multi_d({256, 256, 256}, false));
    out.push_back(multi_d({128, 128, 128}, false));
    out.push_back(batch(1024, 4096));
    out.push_back(batch(64, 65536));
    out.push_back(multi_d({4096, 4096}, true));
    add_1d(out, {1 << 20, 1 << 22}, false);
    add_1d(out, {64, 256, 1024, 4096}, false);
    add_1d(out, {64, 256, 1024, 4096}, true);
    // Relabels the whole list, which is right only because suite_cases cleared it first.
    for (Case& c : out) c.klass = "threads";
}

}  // namespace

const std::vector<std::string>& suite_names() {
    static const std::vector<std::string> names = {"full", "quick", "threads", "planner"};
    return names;
}

// An unknown suite leaves out empty, not as the caller passed it.
bool suite_cases(const std::string& suite, int batch_howmany, std::vector<Case>& out) {
    out.clear();
    if (suite == "full" || suite == "planner")
        full_suite(batch_howmany, out);
    else if (suite == "quick")
        quick_suite(batch_howmany, out);
    else if (suite == "threads")
        threads_suite(out);
    else
        return false;
    return true;
}

}  // namespace report
