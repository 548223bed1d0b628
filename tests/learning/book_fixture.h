// Small Polyglot book files written by the tests themselves.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "learning/polyglot_book.h"

namespace Tavrek::Testing {

// The book code of a move in UCI text ("e2e4", "e7e8q"); castling is written
// as the king taking its own rook ("e1h1").
inline uint16_t book_code(const std::string& uci) {
    auto square = [&](size_t i) { return (uci[i + 1] - '1') * 8 + (uci[i] - 'a'); };
    int code = square(0) << 6 | square(2);
    if (uci.size() > 4) code |= int(std::string(" nbrq").find(uci[4])) << 12;
    return uint16_t(code);
}

// The file bytes of the entries, big-endian, in the order given.
inline std::string book_bytes(const std::vector<PolyglotEntry>& entries) {
    std::string bytes;
    auto put = [&](uint64_t value, int size) {
        for (int shift = 8 * (size - 1); shift >= 0; shift -= 8) bytes += char((value >> shift) & 0xFF);
    };
    for (const PolyglotEntry& e : entries) {
        put(e.key, 8);
        put(e.move, 2);
        put(e.weight, 2);
        put(e.learn, 4);
    }
    return bytes;
}

inline void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Puts the book generator's state back when the test ends, so that later
// tests of the same process still see the start-up seed.
class BookRngStateGuard {
public:
    BookRngStateGuard() : saved_(book_rng_state) {}
    ~BookRngStateGuard() { book_rng_state = saved_; }
    BookRngStateGuard(const BookRngStateGuard&) = delete;
    BookRngStateGuard& operator=(const BookRngStateGuard&) = delete;

private:
    uint64_t saved_;
};

// Loads the book as the option handlers do; returns what it printed.
inline std::string load_book(PolyglotBook& book, const std::string& path) {
    testing::internal::CaptureStdout();
    book.init(path);
    return testing::internal::GetCapturedStdout();
}

}  // namespace Tavrek::Testing
