/*
 * Carries a line protocol over two pipes between a benchmark process and its child. spawn_program
 * starts the child with its standard input and output on the pipes, and ask sends one request and
 * blocks for one reply line. RemoteTimed turns its calls into such requests, while serve_timed is
 * the loop that answers them at the other end. Replies carry no tag, so each request that is
 * answered must have its reply read before the next one goes out on the same channel.
 */
#include "remote.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include <vrek/vrek.h>

namespace report {

// pending keeps the bytes read past the newline, so a descriptor needs the same string on every
// call: "ok\n1.5" returns "ok" and holds "1.5" for later. End of input or a read error gives
// false, and an unfinished line stays in pending.
bool read_line_fd(int fd, std::string& pending, std::string& line) {
    for (;;) {
        const auto nl = pending.find('\n');
        if (nl != std::string::npos) {
            line = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            return true;
        }
        char buf[4096];
        const ssize_t got = ::read(fd, buf, sizeof buf);
        if (got <= 0) return false;
        pending.append(buf, static_cast<size_t>(got));
    }
}

void write_line_fd(int fd, const std::string& line) {
    const std::string s = line + "\n";
    // A pipe may take only part of the text, so the loop goes on from the first unsent byte.
    size_t done = 0;
    while (done < s.size()) {
        const ssize_t w = ::write(fd, s.data() + done, s.size() - done);
        if (w <= 0) return;
        done += static_cast<size_t>(w);
    }
}

Channel::Channel(int pid, int to_child, int from_child) : pid_(pid), to_child_(to_child), from_child_(from_child) {}

Channel::~Channel() {
    // Written directly and not through ask, because serve_timed returns on quit without a reply.
    write_line_fd(to_child_, "quit");
    ::close(to_child_);
    ::close(from_child_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
}

std::string Channel::read_line() {
    std::string line;
    if (!read_line_fd(from_child_, pending_, line)) throw std::runtime_error("benchmark child process ended");
    return line;
}

std::string Channel::ask(const std::string& line) {
    write_line_fd(to_child_, line);
    return read_line();
}

namespace {

struct Pipes {
    int down[2], up[2];
};

Pipes make_pipes() {
    Pipes p;
    if (::pipe(p.down) != 0 || ::pipe(p.up) != 0) throw std::runtime_error("pipe failed");
    return p;
}

}  // namespace

std::shared_ptr<Channel> spawn_program(const std::vector<std::string>& argv) {
    std::fflush(nullptr);
    Pipes p = make_pipes();
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::dup2(p.down[0], 0);
        ::dup2(p.up[1], 1);
        // The copies on 0 and 1 remain. Were the other ends kept, the child would hold the writing
        // end of its own input and never see it close.
        for (int fd : {p.down[0], p.down[1], p.up[0], p.up[1]}) ::close(fd);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(p.down[0]);
    ::close(p.up[1]);
    return std::make_shared<Channel>(pid, p.down[1], p.up[0]);
}

RemoteTimed::~RemoteTimed() {
    try {
        // ask also reads the "ok"; left unread, it would be taken as the answer to the next
        // request on this shared channel.
        ch_->ask("free " + id_);
    } catch (const std::exception&) {
    }
}

double RemoteTimed::run(long reps) {
    const std::string reply = ch_->ask("run " + id_ + " " + std::to_string(reps));
    char* end = nullptr;
    const double t = std::strtod(reply.c_str(), &end);
    // With no number at the start of the reply, as in "error no loop 7", strtod leaves end where
    // it began.
    if (end == reply.c_str()) throw std::runtime_error("benchmark child replied: " + reply);
    return t;
}

// A reply that is not a number becomes -1, the mark for no check, where run would throw.
double RemoteTimed::check() {
    const std::string reply = ch_->ask("check " + id_);
    char* end = nullptr;
    const double e = std::strtod(reply.c_str(), &end);
    return end == reply.c_str() ? -1 : e;
}

namespace {

// The allocator prints its peak on standard output; catch that line.
long long library_peak_bytes() {
    std::fflush(stdout);
    FILE* tmp = std::tmpfile();
    if (!tmp) return -1;
    const int saved = ::dup(1);
    ::dup2(::fileno(tmp), 1);
    vrek_print_max_memory_usage();
    // The captured text must leave the buffer before descriptor 1 is put back, or it would land on
    // the real output, which is the reply pipe in a spawned child.
    std::fflush(stdout);
    ::dup2(saved, 1);
    ::close(saved);
    std::rewind(tmp);
    long long bytes = -1;
    char line[256];
    while (std::fgets(line, sizeof line, tmp))
        if (const char* colon = std::strrchr(line, ':')) bytes = std::atoll(colon + 1);
    std::fclose(tmp);
    return bytes;
}

}  // namespace

void serve_timed(const std::vector<Timed*>& loops, int in_fd, int out_fd) {
    std::string pending, line;
    while (read_line_fd(in_fd, pending, line)) {
        std::istringstream words(line);
        std::string verb;
        std::size_t id = 0;
        words >> verb >> id;
        // Only these two verbs index loops, so only they need the range test.
        if ((verb == "run" || verb == "check") && id >= loops.size()) {
            write_line_fd(out_fd, "error no loop " + std::to_string(id));
            continue;
        }
        if (verb == "run") {
            Timed& t = *loops[id];
            long reps = 1;
            words >> reps;
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.9e", t.run(reps));
            write_line_fd(out_fd, buf);
        } else if (verb == "check") {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.6e", loops[id]->check());
            write_line_fd(out_fd, buf);
        } else if (verb == "stats") {
            struct rusage ru {};
            ::getrusage(RUSAGE_SELF, &ru);
            write_line_fd(out_fd, std::to_string(library_peak_bytes()) + " " + std::to_string(ru.ru_maxrss));
        } else if (verb == "free") {
            // Nothing is released here, as the loops belong to the caller; the reply just
            // completes the exchange.
            write_line_fd(out_fd, "ok");
        } else if (verb == "quit") {
            return;
        }
    }
}

}  // namespace report
