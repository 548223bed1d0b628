/*
 * Adds up depth-weighted votes per move, then scans the entries once, keeping the best index so
 * far. Decisive scores are compared directly, other scores by their move's vote total.
 */
#include "search/voting.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace Tavrek {

size_t choose_best_thread(const VoteEntry* e, size_t count) {
    if (count == 0) return 0;

    Value lowest = NO_SCORE;
    for (size_t i = 0; i < count; ++i) lowest = std::min(lowest, e[i].score);

    // Weights: (score - lowest + 14) <= 64017 and depths <= 245, so the
    // product fits in 32 bits; sums are kept in 64.
    auto weight = [&](size_t i) {
        // The 14 keeps the lowest scorer's vote above zero once it has completed a depth. Scores
        // 50 and 30 at depths 20 and 22 weigh 34 * 20 = 680 and 14 * 22 = 308.
        return int64_t(int32_t((e[i].score - lowest + 14) * e[i].completed_depth));
    };

    std::vector<std::pair<Move, int64_t>> votes;
    votes.reserve(count);
    auto vote_slot = [&](Move m) -> int64_t& {
        for (auto& v : votes)
            if (v.first == m) return v.second;
        votes.emplace_back(m, 0);
        return votes.back().second;
    };
    for (size_t i = 0; i < count; ++i) vote_slot(e[i].move) += weight(i);

    auto tie_weight = [&](size_t i) { return e[i].pv_length > 2 ? weight(i) : 0; };

    size_t best = 0;
    for (size_t t = 0; t < count; ++t) {
        // Once the leader is decisive, won or lost, only a higher score replaces it, whatever the
        // votes.
        if (std::abs(e[best].score) > DECISIVE_LIMIT) {
            if (e[t].score > e[best].score) best = t;
        } else if (e[t].score > DECISIVE_LIMIT) {
            best = t;
        } else if (e[t].score < -DECISIVE_LIMIT) {
            // a lost line never wins the vote
        } else {
            const int64_t vt = vote_slot(e[t].move), vb = vote_slot(e[best].move);
            if (vt > vb || (vt == vb && tie_weight(t) > tie_weight(best))) best = t;
        }
    }
    return best;
}

}  // namespace Tavrek
