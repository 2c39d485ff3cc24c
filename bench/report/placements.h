// Where a case's arrays and plans lie in memory moves its speed by several
// percent (cache sets and page offsets shared by input, output and scratch),
// and that differs from process to process.  So every entry is set up
// several times, each placement in a process of its own with its own arrays
// at their own page offsets and its own plan, and its samples go round the
// placements: the median over them no longer depends on where one set
// happened to fall.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "timing.h"

namespace report {

// The placement that the arrays allocated from now on belong to (0: none
// shifted); each array of a placement starts at its own cache-line offset
// within a page.
void begin_placement(int placement);
// The offset, in bytes, of the next array allocated (keep_doubles).
std::size_t next_array_offset();

// Pins the calling thread to a CPU of this process's affinity chosen by the
// placement, the same for every process of that placement; threads started
// before keep theirs.  Returns the CPU, or -1 where it could not pin.
int pin_calling_thread(int placement);

// One timed loop over several placements of the same work: each run() goes
// to the next placement, the warm-up touches all, check() checks all.
class Rotation final : public Timed {
public:
    explicit Rotation(std::vector<std::unique_ptr<Timed>> parts) : parts_(std::move(parts)) {}
    double run(long reps) override;
    void warm_up() override;
    void prime() override { parts_[next_]->prime(); }
    void restart() override { next_ = 0; }
    double check() override;  // the largest error, or -1 where none checks

private:
    std::vector<std::unique_ptr<Timed>> parts_;
    std::size_t next_ = 0;
};

// Entries of one case set up once per placement (sets[p][i] the same
// entry of placement p), merged into one entry each whose loop rotates;
// its planning time is the median of the placements'.  Throws when the
// placements do not list the same entries.
std::vector<Entry> merge_placements(std::vector<std::vector<Entry>> sets);

}  // namespace report
