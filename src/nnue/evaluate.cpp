#include "nnue/evaluate.h"

#include <algorithm>
#include <cstdlib>

#include "nnue/score.h"

namespace Tavrek::Eval {

Value evaluate_position(const Position& pos, const EvalContext& ctx) {
    const Color us = pos.side_to_move();
    const int64_t r50 = pos.rule50();
    const Key key = pos.rule50_adjusted_key();

    // Material with a small perturbation (-3 .. 4) that depends only on the
    // position and its fifty-move counter.
    const int32_t simple = pos.material_balance() + int32_t(key & 7) - 3;

    // Wide intermediates: a fifty-move counter from a FEN text is not bounded
    // by the rules, and none of these products may overflow.
    const int64_t threshold = 16 * r50 * r50 + std::abs(int64_t(ctx.best_value)) +
                              std::abs(int64_t(ctx.root_material_balance)) + 2057;
    int64_t v;
    if (std::abs(int64_t(simple)) >= threshold) {
        v = simple;
    } else {
        int32_t complexity = 0;
        const int64_t nnue = NNUE::score_position(pos, &complexity);
        const int64_t o = std::abs(simple - nnue) + complexity;
        const int64_t opt = ctx.optimism[us];
        const int64_t m = (pos.non_pawn_material(WHITE) + pos.non_pawn_material(BLACK)) / 64;
        const int64_t pawns = pos.count(WHITE, PAWN) + pos.count(BLACK, PAWN);
        v = ((nnue - nnue * o / 32768) * (m + 9 * pawns + 915) + (opt + opt * o / 512) * (m + 154)) / 1024;
    }
    v += ctx.rating_bonus[us];
    v = v * (200 - r50) / 214;
    return Value(std::clamp<int64_t>(v, -DECISIVE_LIMIT, DECISIVE_LIMIT));
}

}  // namespace Tavrek::Eval
