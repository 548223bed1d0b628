#include "search/uci_text.h"

#include <algorithm>
#include <cmath>

namespace Tavrek {

namespace {

// A tablebase win at the root (TB_WIN_SCORE) reads as cp 20000.
constexpr Value TB_CP_OFFSET = TB_WIN_SCORE - 20000;

}  // namespace

std::string UCI::format_score(Value v) {
    if (v >= -DECISIVE_LIMIT && v <= DECISIVE_LIMIT) return "cp " + std::to_string(100 * v / 328);
    // Mate distances in plies become moves; a mate given in 1 or 2 plies
    // reads "mate 1", being mated in 2 plies "mate -1".
    if (v > TB_WIN_SCORE) return "mate " + std::to_string((INFINITE_SCORE - v) / 2);
    if (v < -TB_WIN_SCORE) return "mate " + std::to_string((-MATE_SCORE - v) / 2);
    return "cp " + std::to_string(v > 0 ? v - TB_CP_OFFSET : v + TB_CP_OFFSET);
}

int32_t win_rate_permille(Value v, int ply) {
    // The logistic model's centre a and spread b move with the game phase,
    // taken as the ply scaled to 0..3.75.
    const double m = std::min(ply, 240) / 64.0;
    const double a = ((0.38036525 * m - 2.8201507) * m + 23.17882135) * m + 307.36768407;
    const double b = ((-2.29434733 * m + 13.27689788) * m - 14.26828904) * m + 63.4531833;
    const double x = std::clamp(v, -4000, 4000);
    return static_cast<int32_t>(0.5 + 1000 / (1 + std::exp((a - x) / b)));
}

}  // namespace Tavrek
