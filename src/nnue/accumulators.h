// The accumulators of a position's states: refreshes, incremental updates
// along the chain of states, and the two walks that decide between them.
#pragma once

#include <cstdint>

#include "board/position.h"

namespace Tavrek::Eval::NNUE {

// Fixed-capacity list of feature indices, on the stack of one update.
struct FeatureIndexList {
    static constexpr int CAPACITY = 32;
    uint32_t values[CAPACITY];
    int count = 0;
    // False when full; the update then refreshes instead.
    bool push(uint32_t f) {
        if (count == CAPACITY) return false;
        values[count++] = f;
        return true;
    }
};

// Appends the features that the move of one state removed and added, seen
// from perspective P with its king on king_square. False when a list ran full.
template <Color P>
bool collect_changed_features(Square king_square, const PieceChanges& changes, FeatureIndexList& removed,
                              FeatureIndexList& added);

// Recomputes perspective P of the current state from scratch.
template <Color P>
void refresh_accumulator(const Position& pos);

// Brings target up to date from ancestor (whose P flag is set) by the changes
// of the states from target back to ancestor.
template <Color P>
void update_accumulator_incremental(const Position& pos, PositionState* ancestor, PositionState* target);

// The same for up to two targets in one pass: first is the state right after
// ancestor, second (or null) a later state on the same chain.
template <Color P>
void update_accumulator(const Position& pos, PositionState* ancestor, PositionState* first,
                        PositionState* second);

// Search form: both perspectives of the current state computed.
void prepare_accumulator(const Position& pos);

// Evaluation form: as prepare_accumulator, and the state right after the
// computed ancestor is left computed on the way.
void ensure_accumulators(const Position& pos);

// Pieces on the board and the output bucket they select.
int piece_count(const Position& pos);
int output_bucket(const Position& pos);

}  // namespace Tavrek::Eval::NNUE
