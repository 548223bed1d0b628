// The process-wide output lock: every complete line that any thread writes to
// standard output is written between sync_output_begin and sync_output_end,
// so lines from the command loop and the search threads never interleave.
#pragma once

#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace Tavrek {

std::mutex& output_mutex();

// Locks output_mutex and returns the standard output stream.
std::ostream& sync_output_begin();
// Releases output_mutex; the caller has ended and flushed its line.
std::ostream& sync_output_end(std::ostream& os);

// One whole line under the lock; print_info prefixes it with "info string ".
void print_line(const std::string& text);
void print_info(const std::string& text);

// While one lives, the lines that print_line and print_info give on its
// thread are kept, in order, instead of written: for work done ahead of the
// place where its report belongs, which prints the kept lines there.
class KeptLines {
public:
    explicit KeptLines(std::vector<std::string>& into);
    ~KeptLines();
    KeptLines(const KeptLines&) = delete;
    KeptLines& operator=(const KeptLines&) = delete;

private:
    std::vector<std::string>* outer_;
};

// Scoped form for code that may return early while holding the lock.
class SyncOutput {
public:
    SyncOutput() : os_(sync_output_begin()) {}
    ~SyncOutput() { sync_output_end(os_); }
    SyncOutput(const SyncOutput&) = delete;
    SyncOutput& operator=(const SyncOutput&) = delete;
    std::ostream& stream() { return os_; }

private:
    std::ostream& os_;
};

}  // namespace Tavrek
