// The "eval" report: its value texts, its layout for a fixed position, and
// what it leaves untouched.
#include "nnue/eval_report.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

#include "nnue/accumulators.h"
#include "nnue/board_setup.h"
#include "nnue/network.h"

using namespace Tavrek;
using namespace Tavrek::Eval;

namespace {

// Takes exactly five characters from a zero-filled buffer, so padding counts: a cell that came out
// shorter would carry zero bytes into the string and fail the comparison.
std::string cell(int32_t v) {
    char c[6] = {};
    format_value_cell(v, c);
    return std::string(c, 5);
}

std::string pawns(int32_t v) {
    std::ostringstream os;
    print_value_pawns(v, os);
    return os.str();
}

// getline treats a newline as the end of a line, not the start of another, so text ending in two
// newlines yields one empty last entry, and a single final newline adds none.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream is(text);
    for (std::string line; std::getline(is, line);) lines.push_back(line);
    return lines;
}

class EvalReport : public ::testing::Test {
protected:
    // The current network is global and another suite may have replaced it. The figures expected
    // below hold only for the default network, so it is loaded anew for this suite.
    static void SetUpTestSuite() { ASSERT_TRUE(Tavrek::Test::load_default_network()); }
    // Sets up the position and returns what print_eval_report writes to standard output. With the
    // default null ctx no thread fields are passed in.
    std::string report(const std::string& fen, EvalContext* ctx = nullptr) {
        // A fresh one-element list replaces the previous state, so pos_ must be set again before
        // it is used, which the next line does.
        states_ = StateList(1);
        pos_.set_from_fen(fen, false, &states_.back(), nullptr);
        testing::internal::CaptureStdout();
        print_eval_report(pos_, false, "", ctx);
        return testing::internal::GetCapturedStdout();
    }
    // Must outlive pos_, which is handed a pointer to the last element. Declared first, it is
    // destroyed last.
    StateList states_;
    Position pos_;
};

}  // namespace

// The pairs fix the scale at 328 units a pawn: 82 / 328 = 0.25. Decimals give way as the number
// grows to keep five characters: 4048 / 328 = 12.34 prints as "+12.3", and 33000 as "+100 " with a
// blank at the end. The sign follows the raw value, so -1 is "-0.00" while 0 gets a blank.
TEST(EvalReportText, ValueCells) {
    const std::pair<int32_t, const char*> cases[] = {
        {0, " 0.00"},     {82, "+0.25"},     {-1, "-0.00"},   {4048, "+12.3"},
        {33000, "+100 "}, {-33000, "-100 "}, {-328, "-1.00"}, {3280, "+10.0"},
    };
    for (const auto& [v, text] : cases) EXPECT_EQ(cell(v), text) << v;
}

// Same scale, but always two decimals: the sign comes first, then the number right-aligned in six
// places, seven characters in all. 4048 keeps its "12.34" here, where the cell form cuts it.
TEST(EvalReportText, PawnFigures) {
    const std::pair<int32_t, const char*> cases[] = {
        {82, "+  0.25"}, {-4048, "- 12.34"}, {0, "   0.00"}, {-1, "-  0.00"}, {32802, "+100.00"},
    };
    for (const auto& [v, text] : cases) EXPECT_EQ(pawns(v), text) << v;
}

TEST_F(EvalReport, LayoutOfTheStartPosition) {
    const std::string text = report("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    const std::vector<std::string> lines = lines_of(text);
    // Fatal on purpose: the fixed indices below would read past the end of a shorter report.
    ASSERT_EQ(lines.size(), 48u) << text;
    EXPECT_EQ(lines[0], "info string NNUE evaluation using nn-0000000000a0.nnue");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], " NNUE derived piece values:");
    // Eight ranks of three lines (border, letters, values) plus the closing border make 25 rows;
    // eight files of eight characters plus the last edge make 65.
    for (int r = 0; r < 25; ++r) EXPECT_EQ(lines[4 + r].size(), 65u) << "board row " << r;
    EXPECT_EQ(lines[4], "+-------+-------+-------+-------+-------+-------+-------+-------+");
    EXPECT_EQ(lines[5].substr(0, 17), "|   r   |   n   |");
    EXPECT_EQ(lines[5].substr(32, 9), "|   k   |");
    EXPECT_EQ(lines[6].substr(32, 9), "|       |") << "kings show no value";
    // The letter line of the fifth rank, three ranks down: 4 + 3 * 3 + 1 = 14.
    EXPECT_EQ(lines[14], "|       |       |       |       |       |       |       |       |");
    EXPECT_EQ(lines[28], lines[4]);
    EXPECT_EQ(lines[29], "");
    EXPECT_EQ(lines[30], " NNUE network contributions (White to move)");
    EXPECT_EQ(lines[31], "+------------+------------+------------+------------+");
    EXPECT_EQ(lines[32], "|   Bucket   |  Material  | Positional |   Total    |");
    EXPECT_EQ(lines[33], "|            |   (PSQT)   |  (Layers)  |            |");
    EXPECT_EQ(lines[34], lines[31]);
    for (int b = 0; b < 8; ++b) {
        const std::string& row = lines[35 + b];
        EXPECT_EQ(row.substr(0, 4), "|  " + std::to_string(b)) << row;
        // Checks both ways: the marker must be on row 7 and absent from the other rows. With all
        // 32 pieces the last bucket is used; the four-piece position of the next test uses bucket
        // 0.
        EXPECT_EQ(row.find("<-- this bucket is used") != std::string::npos, b == 7) << row;
        // substr stops at the end of the string, so this demands at least 53 characters, the width
        // of the border, and lets the marker run beyond it.
        EXPECT_EQ(row.substr(0, 53).size(), 53u);
    }
    // The start position is symmetric: every term is zero.
    EXPECT_EQ(lines[42], "|  7         |     0.00   |     0.00   |     0.00   | <-- this bucket is used");
    EXPECT_EQ(lines[43], lines[31]);
    EXPECT_EQ(lines[44], "");
    // Zero takes a plus sign in this line, unlike the table above, where its sign is blank.
    EXPECT_EQ(lines[45], "NNUE evaluation        +0.00 (white side)");
    EXPECT_EQ(lines[46], "Final evaluation       +0.00 (white side) [with scaled NNUE, ...]");
    EXPECT_EQ(lines[47], "");
}

TEST_F(EvalReport, ExactTextOfAFixedPosition) {
    // Black to move, white a knight and a pawn up: the board and the two
    // evaluation lines from white's side, the table from black's.
    const std::string expected =
        "info string NNUE evaluation using nn-0000000000a0.nnue\n"
        "\n"
        "\n"
        " NNUE derived piece values:\n"
        "+-------+-------+-------+-------+-------+-------+-------+-------+\n"
        "|       |       |       |       |   k   |       |       |       |\n"
        "|       |       |       |       |       |       |       |       |\n"
        "+-------+-------+-------+-------+-------+-------+-------+-------+\n"
        "|       |       |       |       |       |       |       |       |\n"
        "|       |       |       |       |       |       |       |       |\n"
        "+-------+-------+-------+-------+-------+-------+-------+-------+\n"
        "|       |       |       |       |       |       |       |       |\n"
        "|       |       |       |       |       |       |       |       |\n"
        "+-------+-------+-------+-------+-------+-------+-------+-------+\n"
        "|       |       |       |       |       |       |       |       |\n"
        "|       |       |       |       |       |       |       |       |\n"
        "+-------+-------+-------+-------+-------+-------+-------+-------+\n"
        "|       |       |       |       |       |       |       |       |\n"
        "|       |       |       |       |       |       |       |       |\n"
        "+-------+-------+-------+-------+-------+-------+-------+-------+\n"
        "|       |       |       |       |       |       |       |       |\n"
        "|       |       |       |       |       |       |       |       |\n"
        "+-------+-------+-------+-------+-------+-------+-------+-------+\n"
        "|       |       |       |       |   P   |       |       |       |\n"
        "|       |       |       |       | +0.90 |       |       |       |\n"
        "+-------+-------+-------+-------+-------+-------+-------+-------+\n"
        "|       |   N   |       |       |   K   |       |       |       |\n"
        "|       | +2.60 |       |       |       |       |       |       |\n"
        "+-------+-------+-------+-------+-------+-------+-------+-------+\n"
        "\n"
        " NNUE network contributions (Black to move)\n"
        "+------------+------------+------------+------------+\n"
        "|   Bucket   |  Material  | Positional |   Total    |\n"
        "|            |   (PSQT)   |  (Layers)  |            |\n"
        "+------------+------------+------------+------------+\n"
        "|  0         |  -  1.78   |  -  1.72   |  -  3.50   | <-- this bucket is used\n"
        "|  1         |  -  1.69   |  -  1.64   |  -  3.34   |\n"
        "|  2         |  -  1.59   |  -  1.57   |  -  3.17   |\n"
        "|  3         |  -  1.50   |  -  1.50   |  -  3.00   |\n"
        "|  4         |  -  1.41   |  -  1.43   |  -  2.84   |\n"
        "|  5         |  -  1.32   |  -  1.35   |  -  2.68   |\n"
        "|  6         |  -  1.28   |  -  1.32   |  -  2.61   |\n"
        "|  7         |  -  1.27   |  -  1.32   |  -  2.60   |\n"
        "+------------+------------+------------+------------+\n"
        "\n"
        "NNUE evaluation        +3.51 (white side)\n"
        "Final evaluation       +2.97 (white side) [with scaled NNUE, ...]\n"
        "\n";
    // The printed columns need not add up in the last digit: bucket 1 shows 1.69 and 1.64 but a
    // total of 3.34. Take new expected figures from real output, not by summing.
    EXPECT_EQ(report("4k3/8/8/8/8/8/4P3/1N2K3 b - - 0 1"), expected);
}

// The non-zero fields show that the in-check exit comes before the zeroing that the next test
// expects.
TEST_F(EvalReport, InCheckPrintsOneLineAndLeavesTheThreadAlone) {
    EvalContext ctx;
    ctx.best_value = 1234;
    ctx.optimism[WHITE] = 5;
    const std::string text = report("4k3/8/8/8/8/8/4q3/4K3 w - - 0 1", &ctx);
    EXPECT_EQ(
        text,
        "info string NNUE evaluation using nn-0000000000a0.nnue\n\nFinal evaluation: none (in check)\n");
    EXPECT_EQ(ctx.best_value, 1234);
    EXPECT_EQ(ctx.optimism[WHITE], 5);
}

TEST_F(EvalReport, ZeroesTheThreadFieldsAndLeavesThePositionAlone) {
    EvalContext ctx;
    ctx.best_value = 1234;
    ctx.root_material_balance = -99;
    ctx.optimism[WHITE] = 5;
    ctx.optimism[BLACK] = -5;
    ctx.rating_bonus[WHITE] = 69;
    ctx.rating_bonus[BLACK] = -69;
    // Set up by hand instead of through report(), because the accumulator has to be computed and
    // copied between setting the position and printing.
    states_ = StateList(1);
    pos_.set_from_fen("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", false,
                      &states_.back(), nullptr);
    // Computed beforehand so that the copy holds finished values; on a fresh state, an evaluation
    // inside the report could fill them in and the byte comparison below would fail.
    NNUE::ensure_accumulators(pos_);
    const Accumulator before = pos_.state()->accumulator;
    const std::string fen = pos_.to_fen();
    testing::internal::CaptureStdout();
    print_eval_report(pos_, false, "", &ctx);
    const std::string text = testing::internal::GetCapturedStdout();
    EXPECT_NE(text.find("Final evaluation"), std::string::npos);
    EXPECT_EQ(ctx.best_value, 0);
    EXPECT_EQ(ctx.root_material_balance, 0);
    // OR is zero only when all four are. A sum would hide untouched fields, since 5 and -5, or 69
    // and -69, cancel.
    EXPECT_EQ(ctx.optimism[WHITE] | ctx.optimism[BLACK] | ctx.rating_bonus[WHITE] | ctx.rating_bonus[BLACK],
              0);
    EXPECT_EQ(pos_.to_fen(), fen);
    // Compares raw bytes, so the computed flags are covered along with the values.
    EXPECT_EQ(std::memcmp(&before, &pos_.state()->accumulator, sizeof before), 0);
    EXPECT_EQ(states_.size(), 1u);
}
