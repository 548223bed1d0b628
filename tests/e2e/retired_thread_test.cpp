// A "Threads" change replaces every search thread record and gives its pages
// back. Nothing the command thread keeps may go on pointing at a record that
// is gone. The engine runs with a preload that keeps every unmapped large
// block mapped but inaccessible, so such an access faults wherever the kernel
// would have put the next record.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/engine_process.h"
#include "support/test_data.h"

namespace Tavrek::Test {
namespace {

// Sets an environment variable for the engines started while it lives (the
// child inherits it), and puts the old value back afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = std::make_unique<std::string>(old);
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::unique_ptr<std::string> old_;
};

// An engine with the preload. A sanitizer runtime wants to be the first
// library loaded; the preload only replaces munmap and can come first.
std::unique_ptr<EngineProcess> engine_keeping_unmapped_pages() {
    const char* asan = std::getenv("ASAN_OPTIONS");
    ScopedEnv asan_options("ASAN_OPTIONS", std::string(asan ? asan : "") + (asan && *asan ? ":" : "") +
                                               "verify_asan_link_order=0");
    ScopedEnv preload("LD_PRELOAD", VARKON_KEEP_UNMAPPED_PAGES);
    return std::make_unique<EngineProcess>();
}

// Bytes of the largest inaccessible mapping of a live process: the retired
// records show here, and only if the preload is at work.
std::uint64_t largest_inaccessible_mapping(int pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::uint64_t largest = 0;
    for (std::string line; std::getline(maps, line);) {
        std::istringstream fields(line);
        std::string range, perms;
        fields >> range >> perms;
        if (perms.rfind("---", 0) != 0) continue;
        const auto dash = range.find('-');
        const std::uint64_t from = std::stoull(range.substr(0, dash), nullptr, 16);
        const std::uint64_t to = std::stoull(range.substr(dash + 1), nullptr, 16);
        largest = std::max(largest, to - from);
    }
    return largest;
}

TEST(RetiredThreadRecords, CommandsAfterAThreadsChangeUseTheNewRecords) {
    const std::string tables = repo_data("syzygy");
    const struct {
        const char* name;
        std::vector<std::string> setup;  // before the Threads change
        std::vector<std::string> after;  // then these, each must be answered
        const char* expected;            // a line of the answer, at its start
    } cases[] = {
        // The board printout probes the tables on a copy that carries the owner.
        {"d with tablebases",
         {"setoption name SyzygyPath value " + tables, "position fen 8/8/8/4k3/8/8/1q6/KQ6 w - - 0 1"},
         {"d"},
         "Tablebases WDL: "},
        // The listing makes moves on the position itself.
        {"exp of a learned position", {"position startpos", "go depth 5"}, {"exp"}, "1 : "},
        // A position set before the change and searched after it.
        {"go after the change", {"position startpos moves e2e4"}, {"go depth 3"}, "bestmove "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto e = engine_keeping_unmapped_pages();
        for (const std::string& line : c.setup) e->send(line);
        ASSERT_TRUE(e->wait_ready());
        e->send("setoption name Threads value 2");
        ASSERT_TRUE(e->wait_ready());
        // The old records must be there, inaccessible, or the test proves nothing.
        ASSERT_GE(largest_inaccessible_mapping(e->pid()), std::uint64_t(4) << 20)
            << "the preload kept no unmapped block";
        for (const std::string& line : c.after) e->send(line);
        // A fault ends the output, and the wait with it.
        EXPECT_TRUE(e->wait_for(c.expected)) << "no line starting with " << c.expected;
        EXPECT_TRUE(e->wait_ready());
        e->send("quit");
        EXPECT_EQ(e->wait_exit(), 0);
    }
}

}  // namespace
}  // namespace Tavrek::Test
