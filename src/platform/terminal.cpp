/*
 * Checks whether standard output is a terminal and escapes control bytes in text, so that byte
 * 0x1b becomes the four characters "\x1b".
 */
#include "platform/terminal.h"

#include <unistd.h>

namespace Tavrek {

bool stdout_is_terminal() { return isatty(STDOUT_FILENO) == 1; }

std::string safe_echo(std::string_view text) {
    static constexpr char HEX[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up would be negative and pass the < 0x20 test, so
        // UTF-8 text would be escaped.
        const unsigned char byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && byte != '\t') || byte == 0x7f) {
            out += "\\x";
            out += HEX[byte >> 4];
            out += HEX[byte & 15];
        } else
            out += c;
    }
    return out;
}

}  // namespace Tavrek
