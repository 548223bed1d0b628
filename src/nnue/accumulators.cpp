/*
 * Keeps the network's input sums current for each colour's perspective, changing only the weight
 * rows that differ where that is cheaper than summing the whole board. A perspective not yet
 * computed is traced back along the previous links to a computed ancestor, and the piece changes
 * in between are collected and applied to its sums. Without a usable ancestor the sums are rebuilt
 * from the biases. A state's computed flag is set last, once its values and PSQT sums are both
 * written.
 */
#include "nnue/accumulators.h"

#include <cassert>

#include "nnue/features.h"
#include "nnue/kernels.h"
#include "nnue/network.h"

namespace Tavrek::Eval::NNUE {

namespace {

constexpr Piece OWN_KING[2] = {make_piece(WHITE, KING), make_piece(BLACK, KING)};

template <Color P>
Square own_king_square(const Position& pos) {
    const Bitboard kings = pos.pieces(P, KING);
    // Set-up rejects positions without both kings or with more than 32
    // pieces, so neither can reach the network.
    assert(kings != 0 && (kings & (kings - 1)) == 0);
    return Square(__builtin_ctzll(kings));
}

const int16_t* weight_rows() { return &input_layer->weights[0][0]; }

// PSQT sums wrap around in 32 bits: computed in unsigned.
void apply_psqt(const int32_t* from, int32_t* to, const FeatureIndexList& removed,
                const FeatureIndexList& added) {
    uint32_t sums[PSQT_BUCKETS];
    for (int b = 0; b < PSQT_BUCKETS; ++b) sums[b] = uint32_t(from[b]);
    for (int k = 0; k < removed.count; ++k)
        for (int b = 0; b < PSQT_BUCKETS; ++b)
            sums[b] -= uint32_t(input_layer->psqt_weights[removed.values[k]][b]);
    for (int k = 0; k < added.count; ++k)
        for (int b = 0; b < PSQT_BUCKETS; ++b)
            sums[b] += uint32_t(input_layer->psqt_weights[added.values[k]][b]);
    for (int b = 0; b < PSQT_BUCKETS; ++b) to[b] = int32_t(sums[b]);
}

RowChanges row_changes(const FeatureIndexList& removed, const FeatureIndexList& added) {
    return {removed.values, removed.count, added.values, added.count};
}

// Changes of every state from `from` back to `stop`, `from` included and
// `stop` excluded.
template <Color P>
bool collect_range(Square ksq, const PositionState* from, const PositionState* stop,
                   FeatureIndexList& removed, FeatureIndexList& added) {
    // Newest first is fine because the sums do not depend on order: for a knight going g1-f3-e5,
    // f3 lands in both lists and its weights cancel. stop must be reachable through previous.
    for (const PositionState* st = from; st != stop; st = st->previous)
        if (!collect_changed_features<P>(ksq, st->piece_changes, removed, added)) return false;
    return true;
}

// The walk back to the nearest computed state, shared by both forms. Returns
// the computed ancestor, or null when the current state must be refreshed;
// next receives the state stepped back from last.
template <Color P>
PositionState* find_computed_ancestor(const Position& pos, PositionState*& next) {
    // A refresh adds one row per piece, so the walk may cost no more than that; each state costs
    // its changes plus one. With 32 pieces and moves of one change, 16 states back leave 0 and are
    // accepted, while a 17th leaves -2 and means a refresh. The changes collected then number at
    // most 31, which fits a FeatureIndexList.
    int budget = piece_count(pos);
    next = nullptr;
    for (PositionState* st = pos.state();;) {
        if (st->accumulator.computed[P]) return st;
        if (!st->previous) return nullptr;
        const PieceChanges& pc = st->piece_changes;
        // Every feature index of P is computed from its own king's square, so sums from before
        // that king moved are of no use. Only entry 0 is tested, so a king move has to list the
        // king first; the other king's moves do not stop the walk.
        if (pc.count > 0 && pc.piece[0] == OWN_KING[P]) return nullptr;
        budget -= pc.count + 1;
        if (budget < 0) return nullptr;
        next = st;
        st = st->previous;
    }
}

template <Color P>
void prepare_one(const Position& pos) {
    PositionState* cur = pos.state();
    if (cur->accumulator.computed[P]) return;
    PositionState* next;
    PositionState* ancestor = find_computed_ancestor<P>(pos, next);
    if (ancestor)
        update_accumulator_incremental<P>(pos, ancestor, cur);
    else
        refresh_accumulator<P>(pos);
}

template <Color P>
void ensure_one(const Position& pos) {
    PositionState* cur = pos.state();
    if (cur->accumulator.computed[P]) return;
    PositionState* next;
    PositionState* ancestor = find_computed_ancestor<P>(pos, next);
    // With the parent as ancestor, next and cur are one state and there is a single target.
    // Otherwise next is filled as well, and later positions that branch from it find it computed.
    if (ancestor)
        update_accumulator<P>(pos, ancestor, next, next == cur ? nullptr : cur);
    else
        refresh_accumulator<P>(pos);
}

}  // namespace

int piece_count(const Position& pos) { return __builtin_popcountll(pos.pieces()); }

// Four piece counts share a bucket: 2 to 4 pieces give 0, 5 to 8 give 1, and 32 give 7.
int output_bucket(const Position& pos) {
    const int pieces = piece_count(pos);
    assert(pieces >= 2 && pieces <= 32);
    // Beyond 32 pieces (which set-up rejects) the last bucket stands in.
    return pieces > 32 ? PSQT_BUCKETS - 1 : (pieces - 1) / 4;
}

template <Color P>
bool collect_changed_features(Square ksq, const PieceChanges& changes, FeatureIndexList& removed,
                              FeatureIndexList& added) {
    for (int i = 0; i < changes.count; ++i) {
        // A change without an origin only adds a feature, and one without a destination only
        // removes one. On false the lists are part filled and must not be applied.
        if (changes.from[i] != SQ_NONE &&
            !removed.push(feature_index<P>(changes.from[i], changes.piece[i], ksq)))
            return false;
        if (changes.to[i] != SQ_NONE && !added.push(feature_index<P>(changes.to[i], changes.piece[i], ksq)))
            return false;
    }
    return true;
}

template <Color P>
void refresh_accumulator(const Position& pos) {
    Accumulator& acc = pos.state()->accumulator;
    const Square ksq = own_king_square<P>(pos);
    // One entry per occupied square: 64 always suffice.
    uint32_t active[64];
    int n = 0;
    for (Bitboard b = pos.pieces(); b; b &= b - 1) {
        const Square s = Square(__builtin_ctzll(b));
        active[n++] = feature_index<P>(s, pos.piece_on(s), ksq);
    }
    // Starting from the biases with nothing to remove makes the result independent of what the
    // accumulator held. The PSQT sums below have no bias and start at zero.
    Kernels::apply_row_changes(weight_rows(), input_layer->biases, acc.values[P], {nullptr, 0, active, n},
                               nullptr, nullptr);
    uint32_t sums[PSQT_BUCKETS] = {};
    for (int k = 0; k < n; ++k)
        for (int b = 0; b < PSQT_BUCKETS; ++b) sums[b] += uint32_t(input_layer->psqt_weights[active[k]][b]);
    for (int b = 0; b < PSQT_BUCKETS; ++b) acc.psqt[P][b] = int32_t(sums[b]);
    acc.computed[P] = true;
}

template <Color P>
void update_accumulator_incremental(const Position& pos, PositionState* ancestor, PositionState* target) {
    update_accumulator<P>(pos, ancestor, target, nullptr);
}

template <Color P>
void update_accumulator(const Position& pos, PositionState* ancestor, PositionState* first,
                        PositionState* second) {
    if (!first) return;
    const Square ksq = own_king_square<P>(pos);
    FeatureIndexList removed0, added0, removed1, added1;
    if ((second && !collect_range<P>(ksq, second, first, removed1, added1)) ||
        !collect_range<P>(ksq, first, ancestor, removed0, added0)) {
        // Only a board beyond the set-up limits gets here.
        refresh_accumulator<P>(pos);
        return;
    }

    const Accumulator& from = ancestor->accumulator;
    Accumulator& t0 = first->accumulator;
    // A single target with one added row covers a quiet move (one row removed) and a capture (two
    // removed); -1 stands for no second removal. A jump over two quiet moves has two added rows
    // and takes the general path.
    if (!second && added0.count == 1 && (removed0.count == 1 || removed0.count == 2)) {
        Kernels::apply_row_changes_fused(weight_rows(), from.values[P], t0.values[P], added0.values[0],
                                         removed0.values[0],
                                         removed0.count == 2 ? int64_t(removed0.values[1]) : -1);
    } else {
        const RowChanges c0 = row_changes(removed0, added0), c1 = row_changes(removed1, added1);
        Kernels::apply_row_changes(weight_rows(), from.values[P], t0.values[P], c0,
                                   second ? second->accumulator.values[P] : nullptr, &c1);
    }
    apply_psqt(from.psqt[P], t0.psqt[P], removed0, added0);
    t0.computed[P] = true;
    if (second) {
        // Starts from the sums of first, so those must already be written.
        apply_psqt(t0.psqt[P], second->accumulator.psqt[P], removed1, added1);
        second->accumulator.computed[P] = true;
    }
}

// The colours are decided separately: after a white king move White may need a refresh while Black
// still updates from an ancestor.
void prepare_accumulator(const Position& pos) {
    prepare_one<WHITE>(pos);
    prepare_one<BLACK>(pos);
}

void ensure_accumulators(const Position& pos) {
    ensure_one<WHITE>(pos);
    ensure_one<BLACK>(pos);
}

// The templates are defined in this source file, so callers elsewhere can link only to the
// instantiations listed here.
template bool collect_changed_features<WHITE>(Square, const PieceChanges&, FeatureIndexList&,
                                              FeatureIndexList&);
template bool collect_changed_features<BLACK>(Square, const PieceChanges&, FeatureIndexList&,
                                              FeatureIndexList&);
template void refresh_accumulator<WHITE>(const Position&);
template void refresh_accumulator<BLACK>(const Position&);
template void update_accumulator_incremental<WHITE>(const Position&, PositionState*, PositionState*);
template void update_accumulator_incremental<BLACK>(const Position&, PositionState*, PositionState*);
template void update_accumulator<WHITE>(const Position&, PositionState*, PositionState*, PositionState*);
template void update_accumulator<BLACK>(const Position&, PositionState*, PositionState*, PositionState*);

}  // namespace Tavrek::Eval::NNUE
