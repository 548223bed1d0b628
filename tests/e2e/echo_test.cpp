// Outside text that the engine writes back (a refused command, a FEN, an
// option or a file name) reaches a terminal or a GUI log: none of its control
// bytes may arrive raw, or an escape sequence in it would drive the terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/engine_process.h"
#include "support/temp_tree.h"

namespace Tavrek::Test {
namespace {

using namespace std::string_literals;

// The first raw control bytes of the text (any byte below 0x20 other than the
// line end and the tab, and 0x7f), each with its offset and what precedes
// it; "" when there are none.
std::string raw_control_bytes(const std::string& text) {
    std::string found;
    int shown = 0;
    for (size_t i = 0; i < text.size() && shown < 5; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7f) {
            const size_t from = i < 30 ? 0 : i - 30;
            found += "byte " + std::to_string(int(c)) + " at " + std::to_string(i) + " after \"" +
                     text.substr(from, i - from) + "\"\n";
            ++shown;
        }
    }
    return found;
}

struct EchoRun {
    const char* what;
    std::vector<std::string> args;
    std::string input;
    std::vector<std::string> shown;  // escaped echoes expected in the output
    int status;
};

class Echo : public TempTreeFixture {
protected:
    Echo() : TempTreeFixture("varkon_echo_") {}
};

TEST_F(Echo, EchoedInputCarriesNoRawControlBytes) {
    // A folder of tables whose name holds escapes, with an empty table in
    // it: probing that table reports its path.
    const std::string tables = root() + "/tb\x1b[1m\x07";
    std::filesystem::create_directories(tables);
    std::ofstream(tables + "/KQvK.rtbw").close();

    const std::string session =
        "foo\x1b]0;title\x07\n"
        "position fen \x1b[31mjunk\n"
        "position fen \0k w - - 0 1\n"s
        "position fen 4k3/8/8/8/8/8/8/4K2R w K\x7f - 0 1\n"
        "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKB\xc3\xa9 w KQkq - 0 1\n"
        "position fen 4k3/8/8/8/8/8/8/4K2R w K\xe2\x82\xac - 0 1\n"
        "position fen 4k3/8/8/8/8/8/8/4K3 w - e\x1b[2J 0 1\n"
        "setoption name No\x1b]0;t\x07Such value 1\n"
        "setoption name Book1 File value bk\x1b[2J\x7f.bin\n"
        "setoption name Experience File value ex\x07\x7f.exp\n"
        "setoption name SyzygyPath value " +
        tables +
        "\n"
        "position fen 4k3/8/8/8/8/8/8/3QK3 w - - 0 1\n"
        "d\n"
        "export_net net\x1b]0;t\x07.nnue\n"
        "isready\n"
        // Ends the engine: the log's folder does not exist.
        "setoption name Debug Log File value nodir\x1b[1m/x.log\n"
        "quit\n";

    // clang-format off
    const EchoRun runs[] = {
        {"commands, FENs, option and file names", {}, session,
         {"Unknown command: 'foo\\x1b]0;title\\x07'. Type help for more information.",
          "info string Invalid FEN: unexpected character '\\x1b' in the piece placement",
          "info string Invalid FEN: unexpected character '\\x00' in the piece placement",
          "info string Invalid FEN: unexpected character '\\x7f' in the castling rights",
          // a UTF-8 character is no control text: it is echoed with all its bytes
          "info string Invalid FEN: unexpected character '\xc3\xa9' in the piece placement",
          "info string Invalid FEN: unexpected character '\xe2\x82\xac' in the castling rights",
          "info string Invalid FEN: bad en-passant square 'e\\x1b[2J'",
          "No such option: No\\x1b]0;t\\x07Such\n",
          "info string Could not open bk\\x1b[2J\\x7f.bin\n",
          "info string Could not open experience file: ex\\x07\\x7f.exp\n",
          "Corrupted table in file " + root() + "/tb\\x1b[1m\\x07/KQvK.rtbw\n",
          "Network saved successfully to net\\x1b]0;t\\x07.nnue\n",
          "Unable to open debug log file nodir\\x1b[1m/x.log\n"},
         1},
        {"a line end in a program argument", {"foo\nbar\x1b]0;t\x07"}, "",
         {"Unknown command: 'foo\\x0abar\\x1b]0;t\\x07 '."}, 0},
        {"a missing bench file", {"bench", "16", "1", "1", "no\x1b]0;t\x07" "file", "depth"}, "",
         {"Unable to open file no\\x1b]0;t\\x07file\n"}, 1},
        {"defrag", {"defrag", "d\x1b]0;t\x07.exp"}, "",
         {"Defragmenting experience file: ", "d\\x1b]0;t\\x07.exp\n"}, 0},
        {"merge", {"merge", "m\x1b[2J.exp", "n\x7f.exp"}, "",
         {"m\\x1b[2J.exp\n", "n\\x7f.exp\n"}, 0},
        {"convert_compact_pgn", {"convert_compact_pgn", "in\x1b]0;t\x07.pgn", "out\x07.exp"}, "",
         {"Compact PGN file: in\\x1b]0;t\\x07.pgn\n", "out\\x07.exp\n",
          "Could not open <in\\x1b]0;t\\x07.pgn> for reading"}, 0},
    };
    // clang-format on
    for (const EchoRun& run : runs) {
        SCOPED_TRACE(run.what);
        std::string out, err;
        const int status = run_engine(run.args, run.input, out, &err);
        EXPECT_EQ(status, run.status);
        EXPECT_EQ(raw_control_bytes(out), "") << "standard output";
        EXPECT_EQ(raw_control_bytes(err), "") << "standard error";
        const std::string both = out + err;
        for (const std::string& echo : run.shown) EXPECT_NE(both.find(echo), std::string::npos) << echo;
    }
}

}  // namespace
}  // namespace Tavrek::Test
