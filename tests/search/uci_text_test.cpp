#include "search/uci_text.h"

#include <gtest/gtest.h>

namespace Tavrek {
namespace {

struct ScoreCase {
    Value value;
    const char* text;
};

TEST(FormatScore, CentipawnMateAndTablebaseBands) {
    // clang-format off
    const ScoreCase cases[] = {
        {0, "cp 0"},          {328, "cp 100"},        {-1, "cp 0"},
        {327, "cp 99"},       {-327, "cp -99"},       {-329, "cp -100"},
        {31507, "cp 9605"},   {-31507, "cp -9605"},
        // tablebase band: counted from 20000 at a root tablebase win
        {31508, "cp 19755"},  {-31508, "cp -19755"},
        {31753, "cp 20000"},  {-31753, "cp -20000"},
        // mate band: plies to moves, truncated towards zero
        {31754, "mate 123"},  {-31754, "mate -123"},
        {31999, "mate 1"},    {31998, "mate 1"},      {31997, "mate 2"},
        {-31998, "mate -1"},  {-31996, "mate -2"},
    };
    // clang-format on
    for (const auto& c : cases) EXPECT_EQ(UCI::format_score(c.value), c.text) << "value " << c.value;
}

struct WinRateCase {
    Value value;
    int ply;
    int32_t permille;
};

TEST(WinRatePermille, ModelValues) {
    // clang-format off
    const WinRateCase cases[] = {
        {0, 0, 8},        {307, 0, 499},  {308, 0, 502},   {328, 0, 581},
        {4000, 0, 1000},  {9000, 0, 1000}, {-4000, 0, 0},  {-32000, 0, 0},
        {0, 60, 4},
        // the phase stops moving after ply 240
        {100, 240, 26},   {100, 300, 26},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(win_rate_permille(c.value, c.ply), c.permille) << "value " << c.value << " ply " << c.ply;
}

}  // namespace
}  // namespace Tavrek
