// The progress line on the error stream: case, count done of total, and
// the time left estimated from the cases done so far.
#pragma once

#include <cstddef>
#include <string>

namespace report {

class Progress {
public:
    explicit Progress(std::size_t total);
    void start_case(const std::string& name);  // shows the line for the case about to run
    void finish();                             // ends the line

private:
    std::size_t total_, done_ = 0;
    double started_;
    bool tty_;
};

}  // namespace report
