// Timed loops that run in another process and answer over pipes, one text
// line per request: the Python peers, and vrek at each thread count (a child
// process each, so that every count has its own threads and its own
// peak-memory figure).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "timing.h"

namespace report {

class Channel {
public:
    Channel(int pid, int to_child, int from_child);
    ~Channel();  // asks the child to quit and waits for it
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    // Sends one request line and returns the reply line; throws when the
    // child has gone away.
    std::string ask(const std::string& line);
    std::string read_line();

private:
    int pid_;
    int to_child_;
    int from_child_;
    std::string pending_;
};

// Runs a program, its standard input and output being the channel.
std::shared_ptr<Channel> spawn_program(const std::vector<std::string>& argv);

// A loop in the child: run(reps) sends "run <id> <reps>", the child replies
// with the seconds.
class RemoteTimed final : public Timed {
public:
    RemoteTimed(std::shared_ptr<Channel> ch, std::string id) : ch_(std::move(ch)), id_(std::move(id)) {}
    ~RemoteTimed() override;
    double run(long reps) override;
    double check() override;  // "check <id>": the child replies with the error

private:
    std::shared_ptr<Channel> ch_;
    std::string id_;
};

// The child's side for local loops, each named by its index: answers run,
// check, stats (peak bytes of the library's allocator and the process's
// peak resident kilobytes), free and quit.
void serve_timed(const std::vector<Timed*>& loops, int in_fd, int out_fd);

// Line I/O on raw descriptors, for the child side.
bool read_line_fd(int fd, std::string& pending, std::string& line);
void write_line_fd(int fd, const std::string& line);

}  // namespace report
