/*
 * Spreads the set-ups of an entry over page offsets and CPUs, and folds their loops back into one.
 * begin_placement stores the placement and restarts the array count that next_array_offset
 * advances, so it must run before the arrays are allocated, and the same order of allocation gives
 * the same offsets. merge_placements joins matching loops in a Rotation, which hands each run to
 * the next of them.
 */
#include "placements.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <stdexcept>

namespace report {

namespace {

int placement_now = 0;
unsigned arrays_in_placement = 0;

constexpr std::size_t kLine = 64, kLinesPerPage = 64;

}  // namespace

void begin_placement(int placement) {
    placement_now = placement;
    arrays_in_placement = 0;
}

std::size_t next_array_offset() {
    const unsigned j = arrays_in_placement++;
    if (placement_now == 0) return 0;
    // A multiplicative hash of (placement, array): offsets that differ
    // between arrays of one placement and between placements.
    const unsigned h = (static_cast<unsigned>(placement_now) * 2654435761u) ^ ((j + 1) * 40503u);
    // The shift keeps the top 6 of 32 bits, a line number from 0 to 63, so the result is a
    // multiple of 64 from 0 to 4032 bytes.
    return (h * 2246822519u >> 26) % kLinesPerPage * kLine;
}

int pin_calling_thread(int placement) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return -1;
    const int count = CPU_COUNT(&allowed);
    if (count < 1) return -1;
    int wanted = placement % count;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        // wanted counts down on allowed CPUs only: with 2, 3 and 6 allowed, placement 4 gives 4 %
        // 3 = 1, passes over 2 and pins to 3.
        if (!CPU_ISSET(cpu, &allowed) || wanted-- > 0) continue;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        return pthread_setaffinity_np(pthread_self(), sizeof one, &one) == 0 ? cpu : -1;
    }
    return -1;
}

double Rotation::run(long reps) {
    const double t = parts_[next_]->run(reps);
    next_ = (next_ + 1) % parts_.size();
    return t;
}

void Rotation::warm_up() {
    for (auto& p : parts_) p->warm_up();
}

double Rotation::check() {
    double worst = -1;
    for (auto& p : parts_) worst = std::max(worst, p->check());
    return worst;
}

std::vector<Entry> merge_placements(std::vector<std::vector<Entry>> sets) {
    if (sets.empty()) return {};
    std::vector<Entry> merged = std::move(sets[0]);
    if (sets.size() == 1) return merged;
    for (std::size_t i = 0; i < merged.size(); ++i) {
        Entry& e = merged[i];
        std::vector<std::unique_ptr<Timed>> parts;
        std::vector<double> plan;
        parts.push_back(std::move(e.timed));
        plan.push_back(e.plan_seconds);
        for (std::size_t p = 1; p < sets.size(); ++p) {
            // Sizes are compared first, so that index i is valid in sets[p].
            if (sets[p].size() != merged.size() || sets[p][i].library != e.library || sets[p][i].variant != e.variant)
                throw std::runtime_error("placements of " + e.library + " set up different entries");
            parts.push_back(std::move(sets[p][i].timed));
            plan.push_back(sets[p][i].plan_seconds);
        }
        std::sort(plan.begin(), plan.end());
        // With an even count this is the upper middle value: of 4 sorted times, the third.
        e.plan_seconds = plan[plan.size() / 2];
        e.timed = std::make_unique<Rotation>(std::move(parts));
    }
    return merged;
}

}  // namespace report
