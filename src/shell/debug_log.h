// The debug log ("Debug Log File"): a copy of the protocol traffic in a file,
// input lines marked ">> " and output lines marked "<< ". A Tie stream buffer
// sits between a standard stream and the stream's own buffer, passes every
// character through unchanged and copies it to the log. The log is a
// bystander: whatever happens to its file, the engine reads and writes
// exactly what it would without it.
#pragma once

#include <fstream>
#include <iosfwd>
#include <mutex>
#include <streambuf>
#include <string>

namespace Tavrek {

// What the two directions of one log share: input and output characters are
// logged from different threads into the same file, and the prefix decision
// depends on the last character logged in either direction.
struct DebugLogState {
    std::mutex mutex;
    // Starts as a newline so the first logged character gets its prefix; it
    // is never reset, not even when the log moves to another file.
    int last_logged_char = '\n';
};

// Keeps no buffer of its own, so every character goes through uflow (input,
// logged with ">> ") or overflow (output, logged with "<< ").
class Tie : public std::streambuf {
public:
    Tie(std::streambuf* stream, std::streambuf* log, DebugLogState& shared_state)
        : stream_buffer(stream), log_buffer(log), state(shared_state) {}

    std::streambuf* const stream_buffer;  // the standard stream's own buffer, not owned
    std::streambuf* const log_buffer;     // the log file's buffer, not owned

protected:
    int sync() override;
    int_type underflow() override;
    int_type uflow() override;
    int_type overflow(int_type c) override;

private:
    void log(int_type c, const char* prefix);

    DebugLogState& state;
};

// Owns the log file and the two Ties of one input and one output stream.
class DebugLogger {
public:
    // The Ties are built from the buffers the streams have now.
    DebugLogger(std::istream& in, std::ostream& out);
    // Gives the streams their own buffers back and closes the file.
    ~DebugLogger();
    DebugLogger(const DebugLogger&) = delete;
    DebugLogger& operator=(const DebugLogger&) = delete;

    // The logger of standard input and standard output, created on first use.
    static DebugLogger& instance();

    // Stops logging into the current file, if any; then, unless `name` is
    // empty, starts logging into `name`, truncated. A file that cannot be
    // opened ends the process through report_log_open_failure.
    void switch_to(const std::string& name);

    bool logging() const { return log_file.is_open(); }

private:
    std::istream& in;
    std::ostream& out;
    DebugLogState state;
    std::ofstream log_file;
    Tie input_tie;
    Tie output_tie;
};

// "Unable to open debug log file <name>" on standard error, exit status 1.
[[noreturn]] void report_log_open_failure(const std::string& name);

}  // namespace Tavrek
