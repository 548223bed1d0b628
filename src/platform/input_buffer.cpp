#include "platform/input_buffer.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>

namespace Tavrek {

// A whole line, a line longer than the buffer (the reader takes it as it is),
// or the end of input: reading now cannot wait.
bool InputBuffer::readable_now() const {
    return ended_ || egptr() - gptr() == CAPACITY || std::find(gptr(), egptr(), '\n') != egptr();
}

bool InputBuffer::read_more() {
    if (ended_) return false;
    // Unread bytes move to the front so a long line can still grow.
    const std::ptrdiff_t unread = egptr() - gptr();
    if (gptr() != buffer_) std::memmove(buffer_, gptr(), size_t(unread));
    setg(buffer_, buffer_, buffer_ + unread);
    if (unread == CAPACITY) return true;  // full: the reader takes it as it is

    ssize_t n;
    do n = ::read(fd_, buffer_ + unread, size_t(CAPACITY - unread));
    while (n < 0 && errno == EINTR);
    if (n <= 0) {
        ended_ = true;
        return false;
    }
    setg(buffer_, buffer_, buffer_ + unread + n);
    return true;
}

bool InputBuffer::line_ready(int timeout_ms) {
    if (readable_now()) return true;
    pollfd p{fd_, POLLIN, 0};
    int r;
    do r = ::poll(&p, 1, timeout_ms);
    while (r < 0 && errno == EINTR);
    if (r == 0) return false;
    if (r < 0) {
        // Standard input that cannot be waited on cannot be read either.
        ended_ = true;
        return true;
    }
    read_more();  // a hang-up reads as the end of input
    return readable_now();
}

InputBuffer::int_type InputBuffer::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (!read_more()) return traits_type::eof();
    return traits_type::to_int_type(*gptr());
}

InputBuffer& standard_input() {
    static InputBuffer buffer(STDIN_FILENO);
    static const bool installed = (std::cin.rdbuf(&buffer), true);
    (void)installed;
    return buffer;
}

}  // namespace Tavrek
