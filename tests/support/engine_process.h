// Runs the real engine executable as a child process over pipes, the way a GUI
// does, in a temporary working directory of its own.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace Tavrek::Test {

// The one limit of a wait that only catches a hang: far beyond what a healthy
// run takes, even a sanitized engine starting on a busy machine. Waits that
// assert that nothing arrives keep their own short windows.
#ifdef VARKON_SANITIZED
inline constexpr std::chrono::milliseconds HANG_LIMIT = std::chrono::minutes(10);
#else
inline constexpr std::chrono::milliseconds HANG_LIMIT = std::chrono::minutes(2);
#endif

class EngineProcess {
public:
    // Starts `executable` with `args` in a fresh temporary directory (or in
    // `workdir` when given), under a start path that names the executable in
    // that directory. Standard error is captured separately. With
    // `input_file`, standard input is that file, as a shell's "<" gives it,
    // and send() writes nowhere. With `address_space_limit` (bytes), the
    // child runs under that limit of its address space (RLIMIT_AS), so an
    // allocation beyond it fails as on a machine without the memory; the
    // sanitizer builds reserve far more address space than any such limit.
    explicit EngineProcess(const std::vector<std::string>& args = {}, const std::string& workdir = "",
                           const std::string& executable = VARKON_ENGINE_PATH,
                           const std::string& input_file = "", uint64_t address_space_limit = 0);
    ~EngineProcess();
    EngineProcess(const EngineProcess&) = delete;
    EngineProcess& operator=(const EngineProcess&) = delete;

    // Writes text followed by "\n".
    void send(const std::string& line);
    // Writes raw bytes.
    void send_raw(const std::string& bytes);
    // Sends "isready" and waits for "readyok": the engine has started and
    // any experience load has ended, so a window timed from the next command
    // measures the command, not the start-up.
    bool wait_ready();
    // Closes the engine's standard input (end of input).
    void close_input();

    // Reads the next complete line of standard output (without "\n"); returns
    // false when the timeout passes or the output ends first.
    bool read_line(std::string& line, std::chrono::milliseconds timeout = HANG_LIMIT);
    // Reads lines until one satisfies `starts_with(prefix)`; every line read,
    // the matching one included, is appended to `seen` when given.
    bool wait_for(const std::string& prefix, std::string* match = nullptr,
                  std::vector<std::string>* seen = nullptr, std::chrono::milliseconds timeout = HANG_LIMIT);
    // Reads every remaining line of standard output until it closes.
    std::vector<std::string> read_all(std::chrono::milliseconds timeout = HANG_LIMIT);
    // Waits for the process to end; returns its exit status, or -1 on timeout
    // (the process is then killed), or 128 + signal when killed by a signal.
    int wait_exit(std::chrono::milliseconds timeout = HANG_LIMIT);
    // Everything the engine wrote to standard error so far (after it exited).
    std::string stderr_text();
    // The most memory the process had resident at once, in kilobytes (the
    // test process it was forked from included); -1 until wait_exit saw it end.
    long peak_resident_kb() const { return peak_resident_kb_; }

    const std::string& workdir() const { return workdir_; }
    // The child's process id, for reading its /proc entries.
    int pid() const { return pid_; }

private:
    bool fill(std::chrono::milliseconds timeout);

    int pid_ = -1;
    int in_fd_ = -1;
    int out_fd_ = -1;
    int err_fd_ = -1;
    bool out_closed_ = false;
    bool owns_workdir_ = false;
    int exit_status_ = -2;
    long peak_resident_kb_ = -1;
    std::string buffer_;
    std::string err_;
    std::string workdir_;
};

// Runs the engine to completion with the given standard input; returns the
// exit status and fills out/err.
int run_engine(const std::vector<std::string>& args, const std::string& input, std::string& out,
               std::string* err = nullptr, std::chrono::milliseconds timeout = HANG_LIMIT);

std::vector<std::string> split_lines(const std::string& text);

}  // namespace Tavrek::Test
