/*
 * Keeps one status line going on the error stream. start_case expects to be called just before a
 * case runs, so the cases already counted are finished ones and can feed the estimate; finish
 * closes the line with the total time.
 */
#include "progress.h"

#include <unistd.h>

#include <cstdio>

#include "timing.h"

namespace report {

namespace {

std::string clock_text(double s) {
    // Rounds to the nearest second: 59.6 becomes 60 and prints as 1:00.
    const long t = static_cast<long>(s + 0.5);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%ld:%02ld", t / 60, t % 60);
    return buf;
}

}  // namespace

Progress::Progress(std::size_t total) : total_(total), started_(seconds_now()), tty_(::isatty(2)) {}

void Progress::start_case(const std::string& name) {
    const double elapsed = seconds_now() - started_;
    std::string left = "?";
    // Mean time per finished case, times the cases left: 30 s for 3 of 10 gives 70 s, shown as
    // 1:10.
    if (done_ > 0) left = clock_text(elapsed / done_ * (total_ - done_));
    // On a terminal the line rewrites itself; into a file, one line a case.
    std::fprintf(stderr, "%s[%zu/%zu] %-14s elapsed %s, left ~%s%s", tty_ ? "\r\033[K" : "", done_ + 1, total_,
                 name.c_str(), clock_text(elapsed).c_str(), left.c_str(), tty_ ? "" : "\n");
    std::fflush(stderr);
    ++done_;
}

void Progress::finish() {
    std::fprintf(stderr, "%sdone: %zu cases in %s\n", tty_ ? "\r\033[K" : "", total_,
                 clock_text(seconds_now() - started_).c_str());
}

}  // namespace report
