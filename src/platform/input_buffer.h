// Standard input as a stream buffer of our own, so that the command thread can
// ask whether a whole line is waiting without blocking on it.
#pragma once

#include <streambuf>

namespace Tavrek {

class InputBuffer : public std::streambuf {
public:
    explicit InputBuffer(int fd) : fd_(fd) { setg(buffer_, buffer_, buffer_); }
    InputBuffer(const InputBuffer&) = delete;
    InputBuffer& operator=(const InputBuffer&) = delete;

    // True when a complete line, or the end of input, can be read now; waits
    // at most timeout_ms for more input to arrive. Reads what is there but
    // never waits for the rest of a line begun.
    bool line_ready(int timeout_ms);

protected:
    int_type underflow() override;

private:
    // One read(2) into the free room behind the unread bytes; false at the
    // end of input or on an error.
    bool read_more();
    bool readable_now() const;

    static constexpr int CAPACITY = 1 << 16;
    int fd_;
    bool ended_ = false;
    char buffer_[CAPACITY];
};

// The buffer std::cin reads from: installed into std::cin on the first call,
// which must come before anything else reads standard input or wraps its
// buffer (the debug log).
InputBuffer& standard_input();

}  // namespace Tavrek
