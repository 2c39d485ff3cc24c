#include "candidates.h"

#include <algorithm>

#include "butterflies.h"
#include "fourstep.h"
#include "step_factory.h"

namespace vrk::cx {

namespace {

// Relative cost per point of one pass: a memory term plus the butterfly's
// arithmetic and twiddle products shared among its R points.  A radix of 8
// at 19 rather than 21, so that powers of two take eights before fours:
// 4096 as 8^4 took a seventh less time than as 4^6, 65536 and 262144 a
// sixth less, 46656 an eighth.
double pass_cost(long long r) {
    switch (r) {
        case 2: return 10.0;
        case 3: return 14.0;
        case 4: return 13.0;
        case 5: return 20.0;
        case 8: return 19.0;
        case 16: return 40.0;
        default: return 12.0 + 2.5 * static_cast<double>(r);
    }
}

struct Factors {
    int twos = 0;
    Vector<long long> odd;  // odd prime factors, ascending, with multiplicity
};

Factors factor(long long n) {
    Factors f;
    while (n % 2 == 0) {
        ++f.twos;
        n /= 2;
    }
    for (long long p = 3; p * p <= n; p += 2)
        while (n % p == 0) {
            f.odd.push_back(p);
            n /= p;
        }
    if (n > 1) f.odd.push_back(n);
    return f;
}

// Radices 2^b (b in `allowed`) covering 2^twos at least model cost.
Vector<long long> split_twos(int twos, const int* allowed, int count) {
    Vector<double> best(static_cast<std::size_t>(twos) + 1, 1e300);
    Vector<int> choice(static_cast<std::size_t>(twos) + 1, 0);
    best[0] = 0.0;
    for (int k = 1; k <= twos; ++k)
        for (int a = 0; a < count; ++a) {
            int b = allowed[a];
            if (b > k) continue;
            double c = best[k - b] + pass_cost(1LL << b);
            if (c < best[k]) {
                best[k] = c;
                choice[k] = b;
            }
        }
    Vector<long long> radices;
    for (int k = twos; k > 0; k -= choice[k]) radices.push_back(1LL << choice[k]);
    return radices;
}

Recipe stockham(long long n, const Vector<long long>& radices) {
    Recipe r;
    r.name = "stockham";
    r.params.push_back(n);
    for (long long x : radices) r.params.push_back(x);
    return r;
}

bool smooth(const Factors& f) { return f.odd.empty() || f.odd.back() <= kMaxOddRadix; }

// As many radices 2^prefer as fit, then the rest as one radix of 2, 4 or 8
// (or a 4 and a 4 where 16 would remain).
Vector<long long> greedy_twos(int twos, int prefer) {
    Vector<long long> radices;
    int left = twos;
    while (left >= prefer) {
        radices.push_back(1LL << prefer);
        left -= prefer;
    }
    while (left > 3) {
        radices.push_back(4);
        left -= 2;
    }
    if (left > 0) radices.push_back(1LL << left);
    return radices;
}

constexpr int kAllBits[] = {1, 2, 3, 4};

// Stockham with the cost model's split of the powers of two, larger
// radices first but a radix of 8 last: the last pass multiplies by no
// twiddles, and the first, reading 8 lines of the input while it writes 8
// of the output, overfills the cache sets where the two arrays share their
// page offsets (as large blocks of one allocator do).  Measured 5-40%
// faster from 1000 to 131072, except for powers of two up to 2^15, whose
// arrays fit the L2 or nearly: 8192 lost 4%, and 32768 as the sub-plan of
// real 65536, between buffers placed apart, 5%.
constexpr long long kEightFirstUpTo = 32768;

Recipe default_stockham(long long n, const Factors& f) {
    Vector<long long> radices = split_twos(f.twos, kAllBits, 4);
    for (long long p : f.odd) radices.push_back(p);
    std::sort(radices.begin(), radices.end(), [](long long a, long long b) { return a > b; });
    if (radices.size() > 1 && radices.front() == 8 && (!f.odd.empty() || n > kEightFirstUpTo))
        std::rotate(radices.begin(), radices.begin() + 1, radices.end());
    return stockham(n, radices);
}

Recipe codelet(long long n) {
    Recipe r;
    r.name = "codelet";
    r.params.push_back(n);
    return r;
}

// Two codelet passes over sections of n: the quarters (radix 4) or the
// eighths (radix 8).
Recipe two_pass(long long n, long long radix) {
    Recipe r = codelet(n);
    r.name = "twopass";
    r.params.push_back(radix);
    return r;
}
Recipe two_pass(long long n) { return two_pass(n, two_pass_radix(n)); }

// A codelet keeps the whole transform in registers: no passes through
// memory, and every twiddle a constant.
constexpr double kCodeletShare = 0.5;
// Two-pass quarters beyond 1024 points leave the first-level cache: 2048
// took about two thirds of its Stockham time.
constexpr double kTwoPassOutOfCacheShare = 0.65;
constexpr long long kTwoPassInCacheUpTo = 1024;

Recipe bluestein(long long n, long long m, Recipe sub) {
    Recipe r;
    r.name = "bluestein";
    r.params.push_back(n);
    r.params.push_back(m);
    r.children.push_back(static_cast<Recipe&&>(sub));
    return r;
}

Recipe rader(long long p, Recipe sub) {
    Recipe r;
    r.name = "rader";
    r.params.push_back(p);
    r.children.push_back(static_cast<Recipe&&>(sub));
    return r;
}

long long next_pow2(long long x) {
    long long m = 1;
    while (m < x) m *= 2;
    return m;
}

// Model cost per point of the passes split_twos() chooses for 2^twos.
double twos_cost(int twos) {
    static const auto table = [] {
        struct Table {
            double cost[64];
        } t{};
        for (int k = 1; k < 64; ++k) {
            t.cost[k] = 1e300;
            for (int b : kAllBits)
                if (b <= k && t.cost[k - b] + pass_cost(1LL << b) < t.cost[k])
                    t.cost[k] = t.cost[k - b] + pass_cost(1LL << b);
        }
        return t;
    }();
    return table.cost[twos];
}

// The Bluestein convolution length of least model cost among the lengths
// 2^a 3^b 5^c 7^d from 2n-1 up to the next power of two (which wins ties;
// among the others the shortest does).  Every such length is smooth, so its
// estimate is the default Stockham split, costed here without building it.
long long best_bluestein_length(long long n) {
    const long long lo = 2 * n - 1, hi = next_pow2(lo);
    int hi_twos = 0;
    while ((1LL << hi_twos) < hi) ++hi_twos;
    long long best = hi;
    double best_cost = static_cast<double>(hi) * twos_cost(hi_twos);
    const double c3 = pass_cost(3), c5 = pass_cost(5), c7 = pass_cost(7);
    int a = 0;
    for (long long x = 1; x <= hi; x *= 2, ++a) {
        double ca = twos_cost(a);
        for (long long y = x; y <= hi; y *= 3, ca += c3) {
            double cb = ca;
            for (long long z = y; z <= hi; z *= 5, cb += c5) {
                double cc = cb;
                for (long long m = z; m <= hi; m *= 7, cc += c7) {
                    if (m < lo || m == hi) continue;
                    double c = static_cast<double>(m) * cc;
                    if (c < best_cost || (c == best_cost && best != hi && m < best)) {
                        best_cost = c;
                        best = m;
                    }
                }
            }
        }
    }
    return best;
}

bool is_prime(long long n, const Factors& f) { return f.twos == 0 && f.odd.size() == 1 && f.odd[0] == n; }

void add_unique(Vector<Recipe>& list, Recipe r, int limit) {
    if (static_cast<int>(list.size()) >= limit) return;
    String text = recipe_to_text(r);
    for (const Recipe& x : list)
        if (recipe_to_text(x) == text) return;
    list.push_back(static_cast<Recipe&&>(r));
}

// Lengths from which the four-step form pays, and is the only form
// offered: its plans hold a small fraction of what a Stockham plan holds
// (n values of tables and n of work), which matters from here on; below,
// one Stockham transform stays within the caches.
constexpr long long kFourStepFrom = 1 << 19;
constexpr long long kFourStepCandidatesFrom = 1 << 18;
// Model cost per point of the four-step form's two passes over memory and
// its middle twiddles, beyond the arithmetic of its sub-transforms.
constexpr double kFourStepPerPoint = 30.0;

// Sub-transforms of the four-step form run on blocks of four lanes: two
// codelet passes where the length has them (a tenth faster at 2^19 and
// 2^20, which make 1024 of them per pass), else Stockham passes of radix 4,
// which keeps every butterfly in registers.  On blocks of eight lanes the
// eighths where the quarters are missing: 4096, whose Stockham passes made
// 2^24 three tenths slower.  Where both exist the eighths were a twentieth
// to a twelfth faster from 2^18 to 2^22, but their rms error a thirtieth
// larger (2^20: 3.04e-16 against 2.94e-16), so the quarters stay.
Recipe lanes_recipe(long long n, bool eight_lanes) {
    if (two_pass_radix(n)) return two_pass(n);
    if (eight_lanes && eighths_radix(n)) return two_pass(n, 8);
    Factors f = factor(n);
    Vector<long long> radices = greedy_twos(f.twos, 2);
    for (long long p : f.odd) radices.push_back(p);
    std::sort(radices.begin(), radices.end(), [](long long a, long long b) { return a > b; });
    return stockham(n, radices);
}

// Sub-transforms of whole columns run as single transforms do: the
// eighths where the 512-bit kernels prefer them (2^20 with the quarters
// took a fifth longer; the eighths' rms error is a thirtieth larger there,
// 3.04e-16 against 2.94e-16, as for 1024 alone), else as on lanes.
Recipe column_recipe(long long n, bool eight_lanes) {
    if (eighths_preferred(n)) return two_pass(n, 8);
    return lanes_recipe(n, eight_lanes);
}

// fourstep(n, n1, ...) with n1 >= n2 = n / n1, both multiples of four;
// false when n has no such split.
bool fourstep(long long n, long long n1, Recipe& out) {
    if (n1 % 4 != 0 || n % n1 != 0 || (n / n1) % 4 != 0 || n1 * n1 < n) return false;
    const long long n2 = n / n1;
    if (!smooth(factor(n1)) || !smooth(factor(n2))) return false;
    out = Recipe{};
    out.name = "fourstep";
    out.params.push_back(n);
    out.params.push_back(n1);
    const bool eight = fourstep_eight_lanes(n1, n2);
    const bool whole = fourstep_whole_columns(n1, n2);
    out.children.push_back(whole ? column_recipe(n1, eight) : lanes_recipe(n1, eight));
    out.children.push_back(whole ? column_recipe(n2, eight) : lanes_recipe(n2, eight));
    return true;
}

// The split closest to the square root, or 0 when there is none.
long long squarest_split(long long n) {
    long long n1 = 4;
    while (n1 * n1 < n) n1 += 4;
    for (; n1 <= n / 4; n1 += 4) {
        Recipe r;
        if (fourstep(n, n1, r)) return n1;
    }
    return 0;
}

}  // namespace

double recipe_cost(const Recipe& r) {
    double n = static_cast<double>(r.params[0]);
    if (r.name == "fourstep") {
        const double n1 = static_cast<double>(r.params[1]), n2 = n / n1;
        return n2 * recipe_cost(r.children[0]) + n1 * recipe_cost(r.children[1]) + kFourStepPerPoint * n;
    }
    if (r.name == "codelet" || r.name == "twopass") {
        const bool in_cache = r.name == "codelet" || r.params[0] <= kTwoPassInCacheUpTo;
        return (in_cache ? kCodeletShare : kTwoPassOutOfCacheShare) *
               recipe_cost(default_stockham(r.params[0], factor(r.params[0])));
    }
    if (r.name == "stockham") {
        double c = 0.0;
        for (std::size_t i = 1; i < r.params.size(); ++i) c += pass_cost(r.params[i]);
        return n * c;
    }
    double sub = recipe_cost(r.children[0]);
    double m = r.name == "bluestein" ? static_cast<double>(r.params[1]) : n - 1;
    return 2.0 * sub + 10.0 * m + (r.name == "bluestein" ? 14.0 : 12.0) * n;
}

Recipe estimate_recipe(long long n) {
    if (is_codelet_length(n)) return codelet(n);
    if (eighths_preferred(n)) return two_pass(n, 8);
    if (two_pass_radix(n)) return two_pass(n);
    Factors f = factor(n);
    Recipe best;
    if (n >= kFourStepFrom) {
        const long long n1 = squarest_split(n);
        if (n1 > 0 && fourstep(n, n1, best)) return best;
    }
    bool have = false;
    if (smooth(f)) {
        best = default_stockham(n, f);
        have = true;
    }
    if (n > 7 && !have) {
        best = bluestein(n, best_bluestein_length(n), Recipe{});
        best.children[0] = estimate_recipe(best.params[1]);
        have = true;
    }
    if (n > 7 && is_prime(n, f)) {
        Recipe r = rader(n, estimate_recipe(n - 1));
        if (recipe_cost(r) < recipe_cost(best)) best = static_cast<Recipe&&>(r);
    }
    return best;
}

Vector<Recipe> candidate_recipes(long long n, int limit) {
    Vector<Recipe> list;
    list.push_back(estimate_recipe(n));
    if (two_pass_radix(n)) add_unique(list, two_pass(n), limit);
    if (eighths_radix(n)) add_unique(list, two_pass(n, 8), limit);
    Factors f = factor(n);
    if (n >= kFourStepCandidatesFrom) {
        // The squarest split, and one twice as long in n1.
        const long long n1 = squarest_split(n);
        Recipe r;
        if (n1 > 0 && fourstep(n, n1, r)) add_unique(list, r, limit);
        if (n1 > 0 && fourstep(n, 2 * n1, r)) add_unique(list, r, limit);
        if (n1 > 0 && n >= kFourStepFrom) return list;
    }
    if (smooth(f)) {
        // Splits of the powers of two that favour each radix in turn, each
        // with the larger radices first and last.
        Vector<Vector<long long>> splits;
        splits.push_back(split_twos(f.twos, kAllBits, 4));
        for (int prefer : {3, 2, 4, 1}) splits.push_back(greedy_twos(f.twos, prefer));
        for (Vector<long long>& radices : splits) {
            for (long long p : f.odd) radices.push_back(p);
            std::sort(radices.begin(), radices.end(), [](long long a, long long b) { return a > b; });
            add_unique(list, stockham(n, radices), limit);
            std::reverse(radices.begin(), radices.end());
            add_unique(list, stockham(n, radices), limit);
        }
    }
    if (n > 7 && (!smooth(f) || (!f.odd.empty() && f.odd.back() >= 11))) {
        long long m = best_bluestein_length(n);
        add_unique(list, bluestein(n, m, estimate_recipe(m)), limit);
        long long m2 = next_pow2(2 * n - 1);
        add_unique(list, bluestein(n, m2, estimate_recipe(m2)), limit);
        if (is_prime(n, f)) add_unique(list, rader(n, estimate_recipe(n - 1)), limit);
    }
    // Candidates the model puts far behind the estimate rarely win and can
    // cost more to build than the whole measurement.
    const double bound = 2.0 * recipe_cost(list[0]);
    Vector<Recipe> kept;
    for (Recipe& r : list)
        if (recipe_cost(r) <= bound) kept.push_back(static_cast<Recipe&&>(r));
    return kept;
}

}  // namespace vrk::cx
