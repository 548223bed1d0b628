// The form in which the engine writes outside text back.
#include "platform/terminal.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace Tavrek {
namespace {

using namespace std::string_view_literals;

struct EchoCase {
    std::string_view text;  // views, so that a text can hold NUL bytes
    std::string_view shown;
};

TEST(SafeEcho, ControlBytesAreEscapedAndEverythingElseKept) {
    // clang-format off
    const EchoCase cases[] = {
        {"", ""},
        {"plain text 123 ~!@#$%^&*()_+{}|:\"<>?", "plain text 123 ~!@#$%^&*()_+{}|:\"<>?"},
        // A terminal title sequence and a colour sequence.
        {"foo\x1b]0;title\x07", "foo\\x1b]0;title\\x07"},
        {"\x1b[31mjunk", "\\x1b[31mjunk"},
        {"a\0b"sv, "a\\x00b"},
        {"\0"sv, "\\x00"},
        {"\x01\x02\x08\x0b\x0c\x0e\x1f", "\\x01\\x02\\x08\\x0b\\x0c\\x0e\\x1f"},
        // Line ends would split one reply into two lines.
        {"one\ntwo\rthree", "one\\x0atwo\\x0dthree"},
        {"del\x7f", "del\\x7f"},
        // The tab is kept; so are the space, '~' and every byte from 0x80 up.
        {"a\tb", "a\tb"},
        {"\x20\x7e", " ~"},
        {"caf\xc3\xa9 \xe2\x99\x9e \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x99\x9e \xf0\x9f\x98\x80"},
        {"\x80\xff", "\x80\xff"},
        // A backslash is an ordinary character of a name.
        {"C:\\books\\x.bin", "C:\\books\\x.bin"},
    };
    // clang-format on
    for (const EchoCase& c : cases) {
        SCOPED_TRACE(std::string(c.shown));
        EXPECT_EQ(safe_echo(c.text), c.shown);
    }
}

// No byte value leaves a control byte in the echo, and no other byte changes.
TEST(SafeEcho, NoByteValueSurvivesAsAControlByte) {
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        const std::string shown = safe_echo(std::string(1, char(b)));
        const bool control = (b < 0x20 && b != '\t') || b == 0x7f;
        if (!control)
            EXPECT_EQ(shown, std::string(1, char(b)));
        else {
            EXPECT_EQ(shown.size(), 4u);
            EXPECT_EQ(shown.rfind("\\x", 0), 0u);
        }
        for (const char c : shown) {
            const unsigned char u = static_cast<unsigned char>(c);
            EXPECT_FALSE((u < 0x20 && u != '\t') || u == 0x7f);
        }
    }
}

}  // namespace
}  // namespace Tavrek
