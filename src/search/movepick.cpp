// Staged move picker: stage order, scoring and selection.
#include "search/movepick.h"

#include <algorithm>
#include <climits>

#include "board/bitboard.h"
#include "board/movegen.h"
#include "search/quiet_checks.h"

namespace Tavrek {

namespace {

// clang-format off
enum Stage : int {
    // The order is control flow: next_move advances with ++stage_, so each of the four chains
    // (main, evasion, probcut, quiescence) must list its stages in running order. The last stage
    // of a chain returns MOVE_NONE without advancing.
    TT_MOVE = 0, CAPTURE_INIT, GOOD_CAPTURES, REFUTATIONS, QUIET_INIT, QUIETS_STAGE, BAD_CAPTURES,
    EVASION_TT_MOVE, EVASION_INIT, EVASIONS_STAGE,
    PROBCUT_TT_MOVE, PROBCUT_INIT, PROBCUT,
    QSEARCH_TT_MOVE, QCAPTURE_INIT, QCAPTURES, QCHECK_INIT, QCHECKS
};
// clang-format on

Bitboard attacks_of(const Position& pos, Color c, PieceType pt) {
    // Sliders are stopped by pieces of both colours, and the first blocker's square counts as
    // attacked whoever owns it.
    Bitboard attacks = 0;
    for (Bitboard b = pos.pieces(c, pt); b; b &= b - 1)
        attacks |= piece_attacks(pt, Square(__builtin_ctzll(b)), pos.pieces());
    return attacks;
}

}  // namespace

// The position, the history tables and the cont array are referenced, not copied, so they must
// outlive the selector, and the position must be restored before each next_move call.
MoveSelector::MoveSelector(const Position& pos, Move tt_move, int depth, const HistoryTables& h,
                           const PieceSquareHistory* const cont[6], Move counter_move, const Move killers[2])
    : pos_(pos), history_(h), continuation_(cont), tt_move_(tt_move), depth_(depth) {
    // Stored unchecked: killers and the counter move may not fit this position, so the REFUTATIONS
    // stage tests them just before handing them out.
    refutations_[0] = {killers[0], 0};
    refutations_[1] = {killers[1], 0};
    refutations_[2] = {counter_move, 0};
    const bool usable = tt_move && pos.is_pseudo_legal(tt_move);
    // A table move that is not usable here filters nothing: an evasion list
    // may hold its code as a king step onto an attacked square.
    tt_move_ = usable ? tt_move : MOVE_NONE;
    stage_ = pos.checkers() ? (usable ? EVASION_TT_MOVE : EVASION_INIT) : (usable ? TT_MOVE : CAPTURE_INIT);
}

MoveSelector::MoveSelector(const Position& pos, Move tt_move, int depth, const HistoryTables& h,
                           const PieceSquareHistory* const cont[6], Square recapture_square)
    : pos_(pos),
      history_(h),
      continuation_(cont),
      tt_move_(tt_move),
      recapture_square_(recapture_square),
      depth_(depth) {
    const bool usable = tt_move && pos.is_pseudo_legal(tt_move);
    tt_move_ = usable ? tt_move : MOVE_NONE;
    // In check the quiescence search shares the evasion chain, where neither the depth nor the
    // recapture square restricts the moves.
    stage_ = pos.checkers() ? (usable ? EVASION_TT_MOVE : EVASION_INIT)
                            : (usable ? QSEARCH_TT_MOVE : QCAPTURE_INIT);
}

// No continuation tables are needed, because the probcut chain scores captures alone and that
// branch of score() does not read them.
MoveSelector::MoveSelector(const Position& pos, Move tt_move, Value threshold, const HistoryTables& h)
    : pos_(pos), history_(h), continuation_(nullptr), tt_move_(tt_move), threshold_(threshold) {
    // The table move must pass the same exchange threshold that the PROBCUT stage applies to
    // generated captures.
    const bool usable = tt_move && is_capture_stage(pos, tt_move) && pos.is_pseudo_legal(tt_move) &&
                        pos.see_at_least(tt_move, threshold);
    tt_move_ = usable ? tt_move : MOVE_NONE;
    stage_ = usable ? PROBCUT_TT_MOVE : PROBCUT_INIT;
}

template <MoveSelector::Kind K>
void MoveSelector::score() {
    const Color us = pos_.side_to_move();
    const Color them = opponent(us);
    const int pk = pawn_index(pos_);

    Bitboard by_pawn = 0, by_minor = 0, by_rook = 0, threatened = 0;
    if constexpr (K == QUIETS) {
        // The sets are cumulative: by_minor contains by_pawn and by_rook contains by_minor. A
        // piece is threatened when something of a cheaper class attacks it, so a queen already
        // counts when a rook, minor or pawn does.
        by_pawn = them == WHITE ? pawn_attack_set<WHITE>(pos_.pieces(them, PAWN))
                                : pawn_attack_set<BLACK>(pos_.pieces(them, PAWN));
        by_minor = by_pawn | attacks_of(pos_, them, KNIGHT) | attacks_of(pos_, them, BISHOP);
        by_rook = by_minor | attacks_of(pos_, them, ROOK);
        threatened = (pos_.pieces(us, QUEEN) & by_rook) | (pos_.pieces(us, ROOK) & by_minor) |
                     (pos_.pieces(us, KNIGHT, BISHOP) & by_pawn);
    }

    for (ScoredMove* m = cur_; m < end_moves_; ++m) {
        const Move move = m->move;
        const Square from = move_from(move), to = move_to(move);
        const Piece pc = pos_.moved_piece(move);
        // En passant and queen pushes land on an empty square, so here captured is the type of an
        // empty square, not of a pawn.
        const PieceType captured = type_of(pos_.piece_on(to));

        if constexpr (K == CAPTURES) {
            // The victim's value dominates and history refines it: a victim worth 800 with no
            // history scores 5600 / 16 = 350. GOOD_CAPTURES reuses this score as its exchange
            // margin.
            m->score = (history_.capture_history[pc][to][captured] + 7 * piece_value[captured]) / 16;
        } else if constexpr (K == QUIETS) {
            const PieceType pt = type_of(pc);
            const Bitboard to_bb = square_bb(to);
            int v = 2 * history_.main_history[us][from_to(move)] + 2 * history_.pawn_history[pk][pc][to] +
                    2 * (*continuation_[0])[pc][to] + (*continuation_[1])[pc][to] +
                    (*continuation_[2])[pc][to] / 4 + (*continuation_[3])[pc][to] +
                    (*continuation_[5])[pc][to];
            // Rewards direct checks; a discovered check gets no bonus here.
            if (pos_.state()->check_squares[pt] & to_bb) v += 16384;
            if (threatened & square_bb(from)) {
                // Escaping the threat entirely earns the full bonus. A queen or rook that fails
                // its own test falls through to the last branch and still gets 15000 if no pawn
                // attacks the target.
                if (pt == QUEEN && !(to_bb & by_rook))
                    v += 50000;
                else if (pt == ROOK && !(to_bb & by_minor))
                    v += 25000;
                else if (!(to_bb & by_pawn))
                    v += 15000;
            } else if (pt == QUEEN) {
                // Because the sets are nested the penalties add up: a queen moving to a square hit
                // by a pawn loses 80000, by a minor piece 60000, by a rook alone 50000.
                v -= (to_bb & by_rook ? 50000 : 0) + (to_bb & by_minor ? 10000 : 0) +
                     (to_bb & by_pawn ? 20000 : 0);
            } else if (pt == ROOK) {
                v -= (to_bb & by_minor ? 25000 : 0) + (to_bb & by_pawn ? 10000 : 0);
            } else if (pt != PAWN) {
                v -= to_bb & by_pawn ? 15000 : 0;
            }
            m->score = v;
        } else {
            // The 1 << 28 offset lifts captures above the history sums of quiet evasions. Among
            // captures of equal victims, the attacker with the lower type number comes first.
            if (is_capture_stage(pos_, move))
                m->score = piece_value[captured] - int(type_of(pc)) + (1 << 28);
            else
                m->score = history_.main_history[us][from_to(move)] + (*continuation_[0])[pc][to] +
                           history_.pawn_history[pk][pc][to];
        }
    }
}

// Entries scoring at least `limit` are sorted to the front, best first and
// stable among equals; the others stay behind them unsorted.
void MoveSelector::partial_insertion_sort(ScoredMove* begin, ScoredMove* end, int limit) {
    // The first entry counts as sorted without being tested. With limit 0, scores -5, 3, -2, 7
    // become 7, 3, -5, -2.
    for (ScoredMove *sorted_end = begin, *p = begin + 1; p < end; ++p)
        if (p->score >= limit) {
            ScoredMove tmp = *p, *q;
            *p = *++sorted_end;
            for (q = sorted_end; q != begin && (q - 1)->score < tmp.score; --q) *q = *(q - 1);
            *q = tmp;
        }
}

// Picks one maximum per call instead of sorting, so nothing is spent on moves left untried after a
// cutoff. The range must not be empty, since max_element would then return end_moves_ and the swap
// would touch it.
Move MoveSelector::select_best() {
    std::swap(*cur_, *std::max_element(cur_, end_moves_, [](const ScoredMove& a, const ScoredMove& b) {
        return a.score < b.score;
    }));
    return (cur_++)->move;
}

// A case either returns a move or advances the stage and loops. Progress lives in stage_, cur_ and
// end_moves_, so a call resumes where the last one stopped.
Move MoveSelector::next_move(bool skip_quiets) {
    for (;;) {
        switch (stage_) {
            case TT_MOVE:
            case EVASION_TT_MOVE:
            case PROBCUT_TT_MOVE:
            case QSEARCH_TT_MOVE:
                // Advancing first means the table move is given once; later stages skip it when
                // they meet it in their lists.
                ++stage_;
                return tt_move_;

            case CAPTURE_INIT:
            case PROBCUT_INIT:
            case QCAPTURE_INIT:
                cur_ = end_bad_captures_ = moves_;
                end_moves_ = generate_captures(pos_, cur_);
                score<CAPTURES>();
                // INT_MIN as the limit sorts the whole list.
                partial_insertion_sort(cur_, end_moves_, INT_MIN);
                ++stage_;
                continue;

            case GOOD_CAPTURES:
                // Losing captures are packed at the front of the buffer being read.
                // end_bad_captures_ cannot overtake cur_, so it overwrites entries already
                // consumed.
                while (cur_ < end_moves_) {
                    const ScoredMove* m = cur_++;
                    if (m->move == tt_move_) continue;
                    // A capture that loses more than its own score in the exchange
                    // waits until every quiet move has been tried.
                    if (pos_.see_at_least(m->move, -m->score)) return m->move;
                    *end_bad_captures_++ = *m;
                }
                cur_ = refutations_;
                end_moves_ = refutations_ + 3;
                // A counter move equal to a killer is cut off so it is not tried twice.
                if (refutations_[2].move == refutations_[0].move ||
                    refutations_[2].move == refutations_[1].move)
                    end_moves_ = refutations_ + 2;
                ++stage_;
                continue;

            case REFUTATIONS:
                while (cur_ < end_moves_) {
                    const Move m = (cur_++)->move;
                    // Capture-stage moves are refused because they have been handed out or set
                    // aside already.
                    if (m != tt_move_ && m != MOVE_NONE && !is_capture_stage(pos_, m) &&
                        pos_.is_pseudo_legal(m))
                        return m;
                }
                ++stage_;
                continue;

            case QUIET_INIT:
                // Quiets go behind the kept bad captures. When they are skipped the range stays
                // empty, so a later call with skip_quiets off finds none.
                cur_ = end_moves_ = end_bad_captures_;
                if (!skip_quiets) {
                    end_moves_ = generate_quiets(pos_, cur_);
                    score<QUIETS>();
                    // Deeper nodes sort more of the list: depth 5 gives a limit of -17610. Quiets
                    // below it are still returned, in no particular order.
                    partial_insertion_sort(cur_, end_moves_, -3130 * depth_ - 1960);
                }
                ++stage_;
                continue;

            case QUIETS_STAGE:
                // Turning skip_quiets on midway abandons the remaining quiets and goes straight to
                // the bad captures.
                if (!skip_quiets)
                    while (cur_ < end_moves_) {
                        const Move m = (cur_++)->move;
                        if (m != tt_move_ && m != refutations_[0].move && m != refutations_[1].move &&
                            m != refutations_[2].move)
                            return m;
                    }
                // The bad captures still lie at the start of the buffer, in their sorted order.
                cur_ = moves_;
                end_moves_ = end_bad_captures_;
                ++stage_;
                continue;

            case BAD_CAPTURES:
                while (cur_ < end_moves_) {
                    const Move m = (cur_++)->move;
                    if (m != tt_move_) return m;
                }
                return MOVE_NONE;

            case EVASION_INIT:
                cur_ = moves_;
                end_moves_ = generate_evasions(pos_, cur_);
                score<EVASIONS>();
                ++stage_;
                continue;

            case EVASIONS_STAGE:
                while (cur_ < end_moves_) {
                    const Move m = select_best();
                    if (m != tt_move_) return m;
                }
                return MOVE_NONE;

            case PROBCUT:
                while (cur_ < end_moves_) {
                    const Move m = (cur_++)->move;
                    // The exchange is evaluated as each move is reached, so captures left untried
                    // cost nothing.
                    if (m != tt_move_ && pos_.see_at_least(m, threshold_)) return m;
                }
                return MOVE_NONE;

            case QCAPTURES:
                while (cur_ < end_moves_) {
                    const Move m = (cur_++)->move;
                    // Below depth -4 just recaptures on the previous move's square remain, which
                    // keeps long exchanges from widening.
                    if (m != tt_move_ && (depth_ >= -4 || move_to(m) == recapture_square_)) return m;
                }
                // Quiet checks are tried at depth 0 alone; at other depths the captures end the
                // chain.
                if (depth_ != 0) return MOVE_NONE;
                ++stage_;
                continue;

            case QCHECK_INIT:
                cur_ = moves_;
                // These moves are neither scored nor sorted and come out in generation order; the
                // buffer can be reused because the captures are used up.
                end_moves_ = generate_quiet_checks(pos_, cur_);
                ++stage_;
                continue;

            case QCHECKS:
                while (cur_ < end_moves_) {
                    const Move m = (cur_++)->move;
                    if (m != tt_move_) return m;
                }
                return MOVE_NONE;
        }
    }
}

}  // namespace Tavrek
