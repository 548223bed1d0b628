// The alpha-beta node searches: one routine, specialised at compile time for
// the root, PV and non-PV (scout) nodes. A node object holds what its steps
// share; each step that can end the node returns the node's value, or
// nothing to go on.
#include <algorithm>
#include <cstdlib>
#include <optional>

#include "nnue/accumulators.h"
#include "search/hooks.h"
#include "search/root_search.h"
#include "search/search.h"
#include "search/search_params.h"
#include "search/search_stats.h"
#include "search/tt.h"
#include "search/worker_pool.h"

namespace Tavrek::Search {

namespace {

enum NodeKind { NON_PV, PV, ROOT };

// Extensions can carry a node past the end of the table (depth 255 and
// beyond); a move count never can (at most 218 legal moves).
inline int reduction_base(int i) { return reduction_table[std::min(i, 255)]; }

inline bool in_decisive_range(Value v) { return v >= -DECISIVE_LIMIT && v <= DECISIVE_LIMIT; }

void poll_if_due(Thread& th) {
    if (th.idx == 0) {
        MainThread& main = static_cast<MainThread&>(th);
        if (--main.calls_count <= 0) main.poll_limits();
    }
}

template <NodeKind Kind>
Value node_search(Thread& th, Position& pos, SearchFrame* fr, Value alpha, Value beta, int depth,
                  bool cut_node);

template <NodeKind Kind>
class Node {
    static constexpr bool PvNode = Kind != NON_PV;
    static constexpr bool Root = Kind == ROOT;

public:
    Node(Thread& thread, Position& position, SearchFrame* frame, Value window_low, Value window_high,
         int remaining_depth, bool expected_cut)
        : th(thread),
          hist(thread.history),
          pos(position),
          fr(frame),
          ply(frame->ply),
          alpha(window_low),
          beta(window_high),
          depth(remaining_depth),
          cut_node(expected_cut) {}

    Value search();

private:
    // Before the move loop.
    std::optional<Value> enter();
    void probe_table();
    void use_experience();
    std::optional<Value> table_cutoff();
    std::optional<Value> probe_tablebases();
    void evaluate();
    void previous_move_feedback();
    std::optional<Value> razor();
    std::optional<Value> futility_prune();
    std::optional<Value> null_move();
    std::optional<Value> internal_iterative_reduction();
    std::optional<Value> probcut();
    std::optional<Value> small_probcut_in_check();

    // The move loop.
    Value search_moves();
    bool prune_shallow(Move m, bool capture, bool check, Piece moved, int r);
    std::optional<Value> extend(Move m, bool check, Piece moved, int& extension);
    int adjust_reduction(Move m, Piece moved, int r);
    Value search_move(Move m, bool capture, Piece moved, int next_depth, int r, int move_count,
                      Move* child_pv);
    Value finish(int move_count);

    void history_hint(Move m, Value v, int entry_depth);

    Thread& th;
    HistoryTables& hist;
    Position& pos;
    SearchFrame* const fr;
    const int ply;
    Value alpha, beta;
    int depth;
    const bool cut_node;

    Color us = WHITE, them = BLACK;
    Move excluded = MOVE_NONE;
    Square prev_sq = SQ_NONE;
    Move prev_move = MOVE_NONE;
    Piece prior_capture = NO_PIECE;

    // The table entry (slot fields may change under other threads, so its
    // depth and bound are read again at every test).
    Key key = 0;
    TTSlot* slot = nullptr;
    bool found = false;
    Move tt_move = MOVE_NONE;
    Value tt_value = NO_SCORE;
    bool tt_capture = false;

    Value best_value = -INFINITE_SCORE;
    Value max_value = INFINITE_SCORE;
    Value eval = NO_SCORE;
    bool improving = false;

    // Move-loop state.
    const PieceSquareHistory* cont[6] = {};
    int pawn_key_index = 0;
    bool likely_fail_low = false;
    bool move_count_pruning = false;
    bool singular_quiet = false;
    Move best_move = MOVE_NONE;
    SearchedMoves searched;
};

template <NodeKind Kind>
Value Node<Kind>::search() {
    if (const auto v = enter()) return *v;
    probe_table();

    // A singular-extension search of this node keeps the frame's PV flag
    // and static value, and what the table and the tablebases say of the
    // position was already used by the node that started it.
    if (!excluded) {
        fr->tt_pv = PvNode || (found && slot->is_pv());
        use_experience();
        if (const auto v = table_cutoff()) return *v;
        if (const auto v = probe_tablebases()) return *v;
    }

    // In check there is no static value to prune with.
    if (fr->in_check) {
        fr->static_eval = NO_SCORE;
        improving = false;
    } else {
        evaluate();
        previous_move_feedback();
        improving = (fr - 2)->static_eval != NO_SCORE   ? fr->static_eval > (fr - 2)->static_eval
                    : (fr - 4)->static_eval != NO_SCORE ? fr->static_eval > (fr - 4)->static_eval
                                                        : true;
        if (const auto v = razor()) return *v;
        if (const auto v = futility_prune()) return *v;
        if (const auto v = null_move()) return *v;
        if (const auto v = internal_iterative_reduction()) return *v;
        if (const auto v = probcut()) return *v;
    }
    if (const auto v = small_probcut_in_check()) return *v;

    return search_moves();
}

// The horizon, repetitions within reach, the stop flag, draws, the ply limit
// and the mate-distance bounds; then the frames the children will read.
template <NodeKind Kind>
std::optional<Value> Node<Kind>::enter() {
    if (depth <= 0) return quiescence<PvNode>(th, pos, fr, alpha, beta, 0);

    if (!Root && alpha < 0 && pos.has_upcoming_repetition(ply)) {
        alpha = draw_value(th);
        if (alpha >= beta) return alpha;
    }

    fr->in_check = pos.checkers() != 0;
    fr->move_count = 0;
    if (PvNode) th.sel_depth = std::max(th.sel_depth, ply + 1);
    poll_if_due(th);

    if (!Root) {
        if (worker_pool.stop.load(std::memory_order_relaxed) || pos.is_draw(ply) || ply > MAX_SEARCH_PLY - 1)
            return ply > MAX_SEARCH_PLY - 1 && !fr->in_check ? static_value(th, pos) : draw_value(th);

        alpha = std::max(alpha, ply - MATE_SCORE);
        beta = std::min(beta, MATE_SCORE - 1 - ply);
        if (alpha >= beta) return alpha;
    }

    (fr + 1)->excluded_move = MOVE_NONE;
    (fr + 2)->killers[0] = (fr + 2)->killers[1] = MOVE_NONE;
    (fr + 2)->cutoff_count = 0;
    fr->double_extensions = (fr - 1)->double_extensions;
    fr->stat_score = 0;

    us = pos.side_to_move();
    them = opponent(us);
    excluded = fr->excluded_move;
    prev_sq = previous_square(fr);
    prev_move = (fr - 1)->current_move;
    prior_capture = pos.captured_piece();
    return std::nullopt;
}

template <NodeKind Kind>
void Node<Kind>::probe_table() {
    key = pos.rule50_adjusted_key();
    const auto probe = transposition_table.probe(key);
    slot = probe.slot;
    found = probe.found;
    fr->tt_hit = found;
    tt_move = Root ? th.root_moves[th.pv_idx].pv[0] : found ? slot->move() : MOVE_NONE;
    tt_value = found ? value_from_table(slot->value(), ply, pos.rule50()) : NO_SCORE;
    tt_capture = tt_move != MOVE_NONE && is_capture_stage(pos, tt_move);
}

// What a deep-enough stored experience entry says of its move: a good move
// is rewarded like a cut-off, a bad one penalised.
template <NodeKind Kind>
void Node<Kind>::history_hint(Move m, Value v, int entry_depth) {
    const int b = history_bonus(entry_depth);
    if (v >= beta) {
        if (!is_capture_stage(pos, m)) reward_quiet_move(th, pos, fr, m, b);
        if (prev_sq != SQ_NONE && (fr - 1)->move_count <= 2 && !prior_capture)
            update_continuation_stats(fr - 1, pos.piece_on(prev_sq), prev_sq,
                                      -early_refutation_penalty(entry_depth));
    } else if (!is_plain_capture(pos, m)) {
        update_main_history(hist.main_history[us][from_to(m)], -b);
        update_continuation_stats(fr, pos.moved_piece(m), move_to(m), -b);
    }
}

// One experience entry deeper than the table's may stand in for the table
// entry; in non-PV nodes every deep-enough entry also feeds the histories.
template <NodeKind Kind>
void Node<Kind>::use_experience() {
    bool written = false;
    SearchHooks::visit_experience_entries(pos, key, depth, [&](Move em, Value stored, int entry_depth) {
        const Value v = value_from_table(stored, ply, pos.rule50());
        if (!written && (!found || entry_depth > slot->depth())) {
            written = true;
            tt_move = em;
            tt_value = v;
            fr->tt_pv = fr->tt_hit = true;
            slot->store(key, v, true, v < beta ? BOUND_EXACT : BOUND_LOWER, entry_depth, em, NO_SCORE);
            if (PvNode) return false;
        }
        if (!PvNode) history_hint(em, v, entry_depth);
        return true;
    });
}

// A deeper stored bound that settles a non-PV node, with the history
// feedback of its move.
template <NodeKind Kind>
std::optional<Value> Node<Kind>::table_cutoff() {
    if (PvNode || slot->depth() <= depth || tt_value == NO_SCORE ||
        !(slot->bound() & (tt_value >= beta ? BOUND_LOWER : BOUND_UPPER)))
        return std::nullopt;

    if (tt_move && tt_value >= beta) {
        if (!tt_capture) reward_quiet_move(th, pos, fr, tt_move, history_bonus(depth));
        if (prev_sq != SQ_NONE && (fr - 1)->move_count <= 2 && !prior_capture)
            update_continuation_stats(fr - 1, pos.piece_on(prev_sq), prev_sq, -history_malus(depth + 1));
    } else if (tt_move && !tt_capture) {
        const int b = history_malus(depth);
        update_main_history(hist.main_history[us][from_to(tt_move)], -b);
        update_continuation_stats(fr, pos.moved_piece(tt_move), move_to(tt_move), -b);
    }
    // Near the fifty-move horizon a stored value may no longer hold.
    if (pos.rule50() < 90) return tt_value;
    return std::nullopt;
}

// A tablebase verdict ends the node when it is exact or bounds the window;
// otherwise it narrows what a PV node may return.
template <NodeKind Kind>
std::optional<Value> Node<Kind>::probe_tablebases() {
    const SearchHooks::TablebaseProbeSettings tb = SearchHooks::tablebase_probe_settings();
    if (Root || !tb.probe_limit) return std::nullopt;
    const int pieces = pos.count_all();
    if (pieces > tb.probe_limit || (pieces == tb.probe_limit && depth < tb.probe_depth) || pos.rule50() ||
        pos.castling_rights())
        return std::nullopt;

    int status = 1;
    const int wdl = SearchHooks::probe_wdl(pos, &status);
    // The limits are polled at the next node: a probe may have taken long.
    if (th.idx == 0) static_cast<MainThread&>(th).calls_count = 0;
    if (!status) return std::nullopt;

    th.tb_hits.fetch_add(1, std::memory_order_relaxed);
    // Without the fifty-move rule, blessed losses and cursed wins are losses and wins.
    const int d = tb.use_rule50 ? 1 : 0;
    Value value;
    BoundKind bound;
    if (wdl < -d) {
        value = ply - TB_WIN_SCORE;
        bound = BOUND_UPPER;
    } else if (wdl > d) {
        value = TB_WIN_SCORE - ply;
        bound = BOUND_LOWER;
    } else {
        value = 2 * wdl * d;
        bound = BOUND_EXACT;
    }
    if (bound == BOUND_EXACT || (bound == BOUND_LOWER && value >= beta) ||
        (bound == BOUND_UPPER && value <= alpha)) {
        slot->store(key, value_to_table(value, ply), fr->tt_pv, bound, std::min(depth + 6, 245), MOVE_NONE,
                    NO_SCORE);
        return value;
    }
    if (PvNode) {
        if (bound == BOUND_LOWER) {
            best_value = value;
            alpha = std::max(alpha, value);
        } else {
            max_value = value;
        }
    }
    return std::nullopt;
}

// The static value, taken from the table where it can be, and the working
// estimate `eval`, which a table bound on the right side replaces.
template <NodeKind Kind>
void Node<Kind>::evaluate() {
    if (excluded) {
        eval = fr->static_eval;
        Eval::NNUE::prepare_accumulator(pos);
    } else if (fr->tt_hit) {
        eval = slot->eval();
        if (eval == NO_SCORE)
            eval = static_value(th, pos);
        else if (PvNode)
            Eval::NNUE::prepare_accumulator(pos);
        fr->static_eval = eval;
        if (tt_value != NO_SCORE && (slot->bound() & (tt_value > eval ? BOUND_LOWER : BOUND_UPPER)))
            eval = tt_value;
    } else {
        eval = static_value(th, pos);
        fr->static_eval = eval;
        slot->store(key, NO_SCORE, fr->tt_pv, BOUND_NONE, -6, MOVE_NONE, eval);
    }
}

// A quiet previous move that let the static value swing is judged by the swing.
template <NodeKind Kind>
void Node<Kind>::previous_move_feedback() {
    if (prev_sq == SQ_NONE || (fr - 1)->in_check || prior_capture) return;
    const int b = eval_change_feedback((fr - 1)->static_eval, fr->static_eval);
    update_main_history(hist.main_history[them][from_to(prev_move)], b);
    const Piece prev_piece = pos.piece_on(prev_sq);
    if (type_of(prev_piece) != PAWN && move_kind(prev_move) != PROMOTION)
        update_pawn_history(hist.pawn_history[pawn_index(pos)][prev_piece][prev_sq],
                            b / EVAL_FEEDBACK_PAWN_DIVISOR);
}

template <NodeKind Kind>
std::optional<Value> Node<Kind>::razor() {
    if (eval >= alpha - razor_margin(depth, (fr + 1)->cutoff_count)) return std::nullopt;
    const Value v = quiescence<false>(th, pos, fr, alpha - 1, alpha, 0);
    if (v < alpha) return v;
    return std::nullopt;
}

template <NodeKind Kind>
std::optional<Value> Node<Kind>::futility_prune() {
    if (PvNode || fr->tt_pv || depth > FUTILITY_MAX_DEPTH) return std::nullopt;
    if (eval - futility_margin(depth, improving, cut_node && !fr->tt_hit) -
                (fr - 1)->stat_score / FUTILITY_STAT_DIVISOR >=
            beta &&
        eval >= beta && eval <= FUTILITY_MAX_EVAL && (!tt_move || tt_capture))
        return eval;
    return std::nullopt;
}

// Passing the move and still beating beta in a reduced search means the node
// would fail high; deep nodes confirm it with a verification search of their
// own without null moves.
template <NodeKind Kind>
std::optional<Value> Node<Kind>::null_move() {
    if (PvNode || prev_move == MOVE_NULL || (fr - 1)->stat_score > NULL_MOVE_MAX_PARENT_STAT || eval < beta ||
        eval < fr->static_eval || fr->static_eval < null_move_eval_threshold(beta, depth) || excluded ||
        !pos.non_pawn_material(us) || ply < th.nmp_min_ply || beta < -DECISIVE_LIMIT)
        return std::nullopt;

    const int r = null_move_reduction(eval - beta, depth);
    fr->current_move = MOVE_NULL;
    fr->continuation = hist.sentinel();
    PositionState st;
    pos.make_null_move(st);
    transposition_table.prefetch(pos.rule50_adjusted_key());
    const Value v = -node_search<NON_PV>(th, pos, fr + 1, -beta, -beta + 1, depth - r, !cut_node);
    pos.unmake_null_move();

    if (v < beta || v > DECISIVE_LIMIT) return std::nullopt;
    if (th.nmp_min_ply || depth <= NULL_MOVE_VERIFY_ABOVE_DEPTH) return v;
    th.nmp_min_ply = null_move_verification_ply(ply, depth - r);
    const Value w = node_search<NON_PV>(th, pos, fr, beta - 1, beta, depth - r, false);
    th.nmp_min_ply = 0;
    if (w >= beta) return v;
    return std::nullopt;
}

// Without a table move the ordering is poor: search less deeply.
template <NodeKind Kind>
std::optional<Value> Node<Kind>::internal_iterative_reduction() {
    if constexpr (PvNode) {
        if (!tt_move) {
            depth -= fr->tt_hit && slot->depth() >= depth ? IIR_PV_REDUCTION_DEEP_ENTRY : IIR_PV_REDUCTION;
            if (depth <= 0) return quiescence<true>(th, pos, fr, alpha, beta, 0);
        }
    } else if (cut_node && depth >= IIR_CUT_NODE_MIN_DEPTH && !tt_move) {
        depth -= IIR_CUT_NODE_REDUCTION;
    }
    return std::nullopt;
}

// A capture that beats beta by a margin in quiescence and then in a reduced
// search is taken as a cut-off, unless the table already says otherwise.
template <NodeKind Kind>
std::optional<Value> Node<Kind>::probcut() {
    if constexpr (PvNode) return std::nullopt;
    const Value pb = probcut_beta(beta, improving);
    if (depth < PROBCUT_MIN_DEPTH || !in_decisive_range(beta) ||
        (slot->depth() >= depth - PROBCUT_STORE_REDUCTION && tt_value != NO_SCORE && tt_value < pb))
        return std::nullopt;

    MoveSelector picker(pos, tt_move, pb - fr->static_eval, hist);
    while (const Move m = picker.next_move()) {
        if (m == excluded || !pos.is_legal(m)) continue;
        transposition_table.prefetch(pos.key_after_move(m));
        fr->current_move = m;
        fr->continuation = &hist.continuation_history[fr->in_check][1][pos.moved_piece(m)][move_to(m)];
        PositionState st;
        pos.make_move(m, st, pos.gives_check(m));
        Value v = -quiescence<false>(th, pos, fr + 1, -pb, -pb + 1, 0);
        if (v >= pb)
            v = -node_search<NON_PV>(th, pos, fr + 1, -pb, -pb + 1, depth - PROBCUT_SEARCH_REDUCTION,
                                     !cut_node);
        pos.unmake_move(m);
        if (v >= pb) {
            slot->store(key, value_to_table(v, ply), fr->tt_pv, BOUND_LOWER, depth - PROBCUT_STORE_REDUCTION,
                        m, fr->static_eval);
            return v - (pb - beta);
        }
    }
    Eval::NNUE::prepare_accumulator(pos);
    return std::nullopt;
}

template <NodeKind Kind>
std::optional<Value> Node<Kind>::small_probcut_in_check() {
    if constexpr (PvNode) return std::nullopt;
    if (fr->in_check && tt_capture && (slot->bound() & BOUND_LOWER) &&
        slot->depth() >= depth - SMALL_PROBCUT_DEPTH_SLACK && tt_value >= beta + SMALL_PROBCUT_MARGIN &&
        in_decisive_range(tt_value) && in_decisive_range(beta))
        return beta + SMALL_PROBCUT_MARGIN;
    return std::nullopt;
}

// Moves that cannot matter at low depth, judged on the parent's data before
// the move is made. Returns true to skip the move.
template <NodeKind Kind>
bool Node<Kind>::prune_shallow(Move m, bool capture, bool check, Piece moved, int r) {
    if (Root || !pos.non_pawn_material(us) || best_value < -DECISIVE_LIMIT) return false;
    const int move_count = fr->move_count;
    if (!move_count_pruning) move_count_pruning = move_count >= move_count_pruning_limit(depth, improving);

    const Square to = move_to(m);
    int reduced_depth = depth - 1 - r;
    if (capture || check) {
        if (!check && reduced_depth < CAPTURE_FUTILITY_MAX_DEPTH && !fr->in_check) {
            const PieceType captured = type_of(pos.piece_on(to));
            if (fr->static_eval + CAPTURE_FUTILITY_BASE + CAPTURE_FUTILITY_DEPTH_SLOPE * reduced_depth +
                    piece_value[captured] +
                    hist.capture_history[moved][to][captured] / CAPTURE_FUTILITY_HISTORY_DIVISOR <
                alpha)
                return true;
        }
        return !pos.see_at_least(m, -CAPTURE_SEE_DEPTH_SLOPE * depth);
    }

    int history = (*cont[0])[moved][to] + (*cont[1])[moved][to] + (*cont[3])[moved][to] +
                  hist.pawn_history[pawn_key_index][moved][to];
    if (reduced_depth <= QUIET_HISTORY_PRUNE_MAX_DEPTH && history < -QUIET_HISTORY_PRUNE_SLOPE * depth)
        return true;
    history += 2 * hist.main_history[us][from_to(m)];
    reduced_depth += history / QUIET_HISTORY_DEPTH_DIVISOR;
    reduced_depth = std::max(reduced_depth, -1);
    if (!fr->in_check && reduced_depth <= QUIET_FUTILITY_MAX_DEPTH &&
        fr->static_eval +
                (best_value < fr->static_eval - QUIET_FUTILITY_LAG ? QUIET_FUTILITY_LAGGING
                                                                   : QUIET_FUTILITY_MARGIN) +
                QUIET_FUTILITY_DEPTH_SLOPE * reduced_depth <=
            alpha)
        return true;
    const int rdp = std::max(reduced_depth, 0);
    return !pos.see_at_least(m, -QUIET_SEE_DEPTH_SQUARED * rdp * rdp);
}

// The extension of a move, while the line is shorter than twice the
// iteration depth. The singular test asks whether the table move is the only
// good one: then it is extended, once or twice; when other moves beat beta
// too, the node ends at once (multi-cut), and when the table move is not
// singular it may be reduced instead.
template <NodeKind Kind>
std::optional<Value> Node<Kind>::extend(Move m, bool check, Piece moved, int& extension) {
    extension = 0;
    if (ply >= 2 * th.root_depth) return std::nullopt;

    if (!Root && m == tt_move && !excluded &&
        depth >= SINGULAR_MIN_DEPTH - int(th.completed_depth > SINGULAR_DEEP_ITERATION) +
                     (PvNode && slot->is_pv() ? SINGULAR_PV_ENTRY_EXTRA_DEPTH : 0) &&
        in_decisive_range(tt_value) && (slot->bound() & BOUND_LOWER) &&
        slot->depth() >= depth - SINGULAR_ENTRY_DEPTH_SLACK) {
        const Value sb = singular_beta(tt_value, depth, !PvNode && fr->tt_pv);
        fr->excluded_move = m;
        const Value v =
            node_search<NON_PV>(th, pos, fr, sb - 1, sb, (depth - 1) / 2, PvNode ? false : cut_node);
        fr->excluded_move = MOVE_NONE;
        if (v < sb) {
            extension = 1;
            singular_quiet = !tt_capture;
            if (!PvNode && double_extension_allowed(v, sb, fr->double_extensions)) {
                extension = 2;
                if (depth < DOUBLE_EXTENSION_DEEPEN_BELOW) depth += 1;
            }
        } else if (sb >= beta) {
            return sb;
        } else if (tt_value >= beta) {
            extension = PvNode ? -2 : -3;
        } else if (!PvNode && cut_node) {
            extension = depth < NEGATIVE_EXTENSION_CUT_NODE_DEPTH ? -2 : -1;
        } else if (tt_value <= v) {
            extension = -1;
        }
    } else if (check && depth >= CHECK_EXTENSION_MIN_DEPTH) {
        extension = 1;
    } else if (PvNode && m == tt_move && m == fr->killers[0] &&
               (*cont[0])[moved][move_to(m)] > KILLER_EXTENSION_HISTORY) {
        extension = 1;
    }
    return std::nullopt;
}

// The late-move reduction of a made move, from what the node knows of it.
template <NodeKind Kind>
int Node<Kind>::adjust_reduction(Move m, Piece moved, int r) {
    if constexpr (!PvNode) {
        if (fr->tt_pv) r -= cut_node && slot->depth() >= depth ? 3 : 2;
    } else if (!likely_fail_low) {
        r -= 2;
    }
    if ((fr - 1)->move_count > PARENT_LATE_MOVE_COUNT) r -= 1;
    if constexpr (!PvNode) {
        r += (cut_node ? 2 : 0) + (tt_capture ? 1 : 0);
    } else {
        r += (tt_capture ? 1 : 0) - 1;
    }
    if (singular_quiet) r -= 1;
    if (m == (fr - 4)->current_move && pos.has_repetition_in_history()) r += 2;
    if ((fr + 1)->cutoff_count > CHILD_CUTOFFS_FOR_REDUCTION)
        r += 1;
    else if (m == tt_move)
        r = 0;

    const Square to = move_to(m);
    fr->stat_score = 2 * hist.main_history[us][from_to(m)] + (*cont[0])[moved][to] + (*cont[1])[moved][to] +
                     (*cont[3])[moved][to] - STAT_SCORE_OFFSET;
    return r - fr->stat_score / stat_score_divisor(depth);
}

// A made move searched with a reduced null window, then at full depth, and
// in PV nodes with the full window when it may raise alpha.
template <NodeKind Kind>
Value Node<Kind>::search_move(Move m, bool capture, Piece moved, int next_depth, int r, int move_count,
                              Move* child_pv) {
    const Square to = move_to(m);
    Value value = best_value;
    const int lmr_min_count = PvNode && ply <= 1 ? 2 : 1;
    const bool lmr_kind_ok =
        PvNode ? !capture : !fr->tt_pv || !capture || (cut_node && (fr - 1)->move_count > 1);
    if (depth >= 2 && move_count > lmr_min_count && lmr_kind_ok) {
        const int d = std::max(1, std::min(next_depth - r, next_depth + 1));
        value = -node_search<NON_PV>(th, pos, fr + 1, -(alpha + 1), -alpha, d, true);
        if (value > alpha && d < next_depth) {
            const bool deeper = value > best_value + DEEPER_MARGIN + DEEPER_DEPTH_SLOPE * (next_depth - d);
            const bool much_deeper =
                value > alpha + MUCH_DEEPER_MARGIN && fr->double_extensions <= MUCH_DEEPER_MAX;
            if (much_deeper) fr->double_extensions += 1;
            const bool shallower = value < best_value + next_depth;
            next_depth += int(deeper) - int(shallower) + int(much_deeper);
            if (next_depth > d)
                value = -node_search<NON_PV>(th, pos, fr + 1, -(alpha + 1), -alpha, next_depth,
                                             PvNode ? true : !cut_node);
            const int b = value <= alpha  ? -history_malus(next_depth)
                          : value >= beta ? history_bonus(next_depth)
                                          : 0;
            update_continuation_stats(fr, moved, to, b);
        }
    } else if (!PvNode || move_count > 1) {
        if (!PvNode && !tt_move && cut_node) r += 2;
        value = -node_search<NON_PV>(th, pos, fr + 1, -(alpha + 1), -alpha,
                                     next_depth - (r > REDUCTION_SHALLOW_FULL_DEPTH ? 1 : 0),
                                     PvNode ? true : !cut_node);
    }
    if (PvNode && (move_count == 1 || value > alpha)) {
        child_pv[0] = MOVE_NONE;
        (fr + 1)->pv = child_pv;
        value = -node_search<PV>(th, pos, fr + 1, -beta, -alpha, next_depth, false);
    }
    return value;
}

template <NodeKind Kind>
Value Node<Kind>::search_moves() {
    cont[0] = (fr - 1)->continuation;
    cont[1] = (fr - 2)->continuation;
    cont[2] = (fr - 3)->continuation;
    cont[3] = (fr - 4)->continuation;
    cont[5] = (fr - 6)->continuation;
    const Move counter_move =
        prev_sq != SQ_NONE ? hist.counter_moves[pos.piece_on(prev_sq)][prev_sq] : MOVE_NONE;
    MoveSelector picker(pos, tt_move, depth, hist, cont, counter_move, fr->killers);

    pawn_key_index = pawn_index(pos);
    likely_fail_low = PvNode && tt_move && (slot->bound() & BOUND_UPPER) && slot->depth() >= depth;
    int move_count = 0;
    Move child_pv[PvNode ? MAX_SEARCH_PLY + 1 : 1];

    while (const Move m = picker.next_move(move_count_pruning)) {
        // The root searches only the moves of its current line group.
        if (m == excluded || !pos.is_legal(m)) continue;
        if (Root && !root_line_has(th, m)) continue;

        fr->move_count = ++move_count;
        if (Root && th.idx == 0) report_current_move(th, pos, depth, m, move_count);
        const bool capture = is_capture_stage(pos, m);
        const Piece moved = pos.moved_piece(m);
        const Square to = move_to(m);
        const bool check = pos.gives_check(m);

        // The child's depth is taken before a double extension deepens the node.
        const int child_depth = depth - 1;
        const int rd = reduction_base(depth) * reduction_base(move_count);
        int r = late_move_reduction(rd, beta - alpha, th.root_delta, improving);

        if (prune_shallow(m, capture, check, moved, r)) continue;

        int extension;
        if (const auto v = extend(m, check, moved, extension)) return *v;
        const int next_depth = child_depth + extension;
        fr->double_extensions = (fr - 1)->double_extensions + (extension == 2);

        transposition_table.prefetch(pos.key_after_move(m));
        fr->current_move = m;
        fr->continuation = &hist.continuation_history[fr->in_check][capture][moved][to];
        PositionState st;
        pos.make_move(m, st, check);

        r = adjust_reduction(m, moved, r);
        const Value value = search_move(m, capture, moved, next_depth, r, move_count, child_pv);

        // A stopped search's values mean nothing.
        pos.unmake_move(m);
        if (worker_pool.stop.load(std::memory_order_relaxed)) return VALUE_DRAW;

        if constexpr (Root) update_root_candidate(th, m, value, alpha, beta, move_count, child_pv);

        if (value > best_value) {
            best_value = value;
            if (value > alpha) {
                best_move = m;
                if (PvNode && !Root) update_pv(fr->pv, m, child_pv);
                if (value >= beta) {
                    fr->cutoff_count += 1 + (tt_move ? 0 : 1);
                    break;
                }
                // Once alpha is raised the rest is searched less deeply.
                if (reduce_after_alpha_raise(depth, beta, value)) depth -= ALPHA_RAISE_REDUCTION;
                alpha = value;
            }
        }

        // The moves that did not become best are penalised at the end.
        if (m != best_move && move_count <= SEARCHED_MOVES_KEPT) {
            if (capture)
                searched.captures[searched.capture_count++] = m;
            else
                searched.quiets[searched.quiet_count++] = m;
        }
    }
    return finish(move_count);
}

// Mate, stalemate, the statistics of the node and its table entry.
template <NodeKind Kind>
Value Node<Kind>::finish(int move_count) {
    if (!move_count) {
        best_value = excluded ? alpha : fr->in_check ? ply - MATE_SCORE : VALUE_DRAW;
    } else if (best_move) {
        update_node_stats(th, pos, fr, best_move, best_value, beta, prev_sq, searched, depth);
    } else if (!prior_capture && prev_sq != SQ_NONE) {
        // Every move failed low: the opponent's previous move was good.
        const int k = int(depth > FAIL_LOW_DEEP) + int(PvNode || cut_node) +
                      int(best_value < alpha - FAIL_LOW_MARGIN) +
                      int((fr - 1)->move_count > FAIL_LOW_PARENT_MOVES);
        const int b = k * history_bonus(depth);
        update_continuation_stats(fr - 1, pos.piece_on(prev_sq), prev_sq, b);
        update_main_history(hist.main_history[them][from_to(prev_move)], b / 2);
    }

    if constexpr (PvNode) best_value = std::min(best_value, max_value);

    if (best_value <= alpha) fr->tt_pv = fr->tt_pv || ((fr - 1)->tt_pv && depth > 3);

    // MultiPV lines after the first are not stored: their window excludes
    // the better lines already found.
    if (!excluded && !(Root && th.pv_idx))
        slot->store(key, value_to_table(best_value, ply), fr->tt_pv,
                    best_value >= beta    ? BOUND_LOWER
                    : PvNode && best_move ? BOUND_EXACT
                                          : BOUND_UPPER,
                    depth, best_move, fr->static_eval);
    return best_value;
}

template <NodeKind Kind>
Value node_search(Thread& th, Position& pos, SearchFrame* fr, Value alpha, Value beta, int depth,
                  bool cut_node) {
    return Node<Kind>(th, pos, fr, alpha, beta, depth, cut_node).search();
}

}  // namespace

Value alpha_beta_root(Position& pos, SearchFrame* fr, Value alpha, Value beta, int depth) {
    Thread& th = *static_cast<Thread*>(pos.owner());
    th.root_delta = beta - alpha;
    return node_search<ROOT>(th, pos, fr, alpha, beta, depth, false);
}

Value alpha_beta_pv(Position& pos, SearchFrame* fr, Value alpha, Value beta, int depth) {
    return node_search<PV>(*static_cast<Thread*>(pos.owner()), pos, fr, alpha, beta, depth, false);
}

Value alpha_beta_scout(Position& pos, SearchFrame* fr, Value alpha, Value beta, int depth, bool cut_node) {
    return node_search<NON_PV>(*static_cast<Thread*>(pos.owner()), pos, fr, alpha, beta, depth, cut_node);
}

}  // namespace Tavrek::Search
