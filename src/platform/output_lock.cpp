/*
 * Guards std::cout with one mutex held from sync_output_begin to sync_output_end, while a thread
 * with a KeptLines alive collects its lines without touching the lock.
 */
#include "platform/output_lock.h"

#include <iostream>

namespace Tavrek {

namespace {

// Null means print_line writes out; otherwise this is the innermost KeptLines' vector, which must
// outlive that object.
thread_local std::vector<std::string>* kept_lines = nullptr;

}  // namespace

std::mutex& output_mutex() {
    static std::mutex mutex;
    return mutex;
}

std::ostream& sync_output_begin() {
    output_mutex().lock();
    return std::cout;
}

std::ostream& sync_output_end(std::ostream& os) {
    output_mutex().unlock();
    return os;
}

void print_line(const std::string& text) {
    if (kept_lines) {
        kept_lines->push_back(text);
        return;
    }
    std::ostream& os = sync_output_begin();
    os << text << std::endl;
    sync_output_end(os);
}

void print_info(const std::string& text) { print_line("info string " + text); }

// outer_ saves the previous target before the body replaces it, so nested objects restore it in
// reverse order.
KeptLines::KeptLines(std::vector<std::string>& into) : outer_(kept_lines) { kept_lines = &into; }

KeptLines::~KeptLines() { kept_lines = outer_; }

}  // namespace Tavrek
