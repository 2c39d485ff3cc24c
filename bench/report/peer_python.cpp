// numpy.fft and scipy.fft, timed inside one Python process that stays up
// for the whole run (see python_peers.py); each case asks it to prepare
// the call, then times it sample by sample like every other entry.
#include <unistd.h>

#include <sstream>
#include <stdexcept>

#include "peers.h"
#include "remote.h"

namespace report {

namespace {

class PythonPeer final : public Peer {
public:
    PythonPeer(std::shared_ptr<Channel> ch, std::vector<std::string> libs, std::string versions)
        : ch_(std::move(ch)), libs_(std::move(libs)), versions_(std::move(versions)) {}
    std::string name() const override { return "python"; }
    std::string version() const override { return versions_; }
    void add(const Case& c, std::vector<Entry>& out, std::vector<Skip>& skipped) override {
        for (const std::string& lib : libs_) {
            // The number goes up even for a library that is then skipped, so no two requests of
            // this peer share an id.
            const std::string id = std::to_string(next_id_++);
            const std::string reply = ch_->ask("prepare " + id + " " + lib + " " + (c.real ? "r" : "c") + " " +
                                               c.shape() + " " + std::to_string(c.howmany));
            if (reply != "ok") {
                // A reply of "skip too long" is recorded as "too long"; one without that prefix is
                // kept whole as the reason.
                skipped.push_back({lib, reply.rfind("skip ", 0) == 0 ? reply.substr(5) : reply});
                continue;
            }
            Entry e;
            e.library = lib;
            e.transforms_per_call = c.howmany;
            e.timed = std::make_unique<RemoteTimed>(ch_, id);
            out.push_back(std::move(e));
        }
    }

private:
    std::shared_ptr<Channel> ch_;
    std::vector<std::string> libs_;
    std::string versions_;
    long next_id_ = 0;
};

}  // namespace

std::unique_ptr<Peer> make_python_peer(const std::string& interpreter, const std::vector<std::string>& wanted,
                                       std::string& why_not) {
    if (wanted.empty()) return nullptr;
    // access takes a path and does not search PATH, so a bare name such as "python3" is looked for
    // in the current directory.
    if (::access(interpreter.c_str(), X_OK) != 0) {
        why_not = interpreter + " not found";
        return nullptr;
    }
    try {
        auto ch = spawn_program({interpreter, VREK_REPORT_PYTHON_SCRIPT});
        // The greeting is taken off the channel here, before add() sends its first request and
        // waits for a reply.
        const std::string hello = ch->read_line();  // hello numpy=1.24.2 scipy=-
        std::istringstream words(hello);
        std::string word, versions;
        std::vector<std::string> libs;
        words >> word;
        while (words >> word) {
            // For "numpy=1.24.2" eq is 5, which gives the name numpy and the version 1.24.2. A
            // version of "-" marks a module that is not installed.
            const auto eq = word.find('=');
            const std::string lib = word.substr(0, eq), ver = word.substr(eq + 1);
            bool want = false;
            for (const std::string& w : wanted) want = want || w == lib;
            if (!want) continue;
            if (ver == "-") {
                // why_not can be filled while a peer is still returned: with numpy present and
                // scipy missing, the reason names scipy and the peer runs numpy.
                why_not += (why_not.empty() ? "" : "; ") + lib + " not installed for " + interpreter;
                continue;
            }
            libs.push_back(lib);
            versions += (versions.empty() ? "" : " ") + word;
        }
        if (libs.empty()) return nullptr;
        return std::make_unique<PythonPeer>(ch, libs, versions);
    } catch (const std::exception& e) {
        // A failure to start the script or to read its greeting becomes a reason, so the caller
        // gets null rather than the exception.
        why_not = std::string("python peers unavailable: ") + e.what();
        return nullptr;
    }
}

}  // namespace report
