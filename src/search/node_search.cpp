// The alpha-beta node searches: one routine, specialised at compile time for
// the root, PV and non-PV (scout) nodes.
#include <algorithm>
#include <cstdlib>

#include "nnue/accumulators.h"
#include "search/hooks.h"
#include "search/root_search.h"
#include "search/search.h"
#include "search/search_stats.h"
#include "search/tt.h"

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
                  bool cut_node) {
    constexpr bool PvNode = Kind != NON_PV;
    constexpr bool Root = Kind == ROOT;
    const int ply = fr->ply;
    HistoryTables& hist = th.history;

    // 1. The horizon.
    if (depth <= 0) return quiescence<PvNode>(th, pos, fr, alpha, beta, 0);

    // 2. A repetition within reach is at least a draw.
    if (!Root && alpha < 0 && pos.has_upcoming_repetition(ply)) {
        alpha = draw_value(th);
        if (alpha >= beta) return alpha;
    }

    // 3. Node start.
    fr->in_check = pos.checkers() != 0;
    fr->move_count = 0;
    if (PvNode) th.sel_depth = std::max(th.sel_depth, ply + 1);
    poll_if_due(th);

    if (!Root) {
        // 4. Stop, draws and the ply limit.
        if (worker_pool.stop.load(std::memory_order_relaxed) || pos.is_draw(ply) || ply > MAX_SEARCH_PLY - 1)
            return ply > MAX_SEARCH_PLY - 1 && !fr->in_check ? static_value(th, pos) : draw_value(th);

        // 5. Mate-distance bounds.
        alpha = std::max(alpha, ply - MATE_SCORE);
        beta = std::min(beta, MATE_SCORE - 1 - ply);
        if (alpha >= beta) return alpha;
    }

    // 6. Frame set-up.
    (fr + 1)->excluded_move = MOVE_NONE;
    (fr + 2)->killers[0] = (fr + 2)->killers[1] = MOVE_NONE;
    (fr + 2)->cutoff_count = 0;
    fr->double_extensions = (fr - 1)->double_extensions;
    fr->stat_score = 0;

    const Color us = pos.side_to_move();
    const Color them = Color(us ^ 1);
    const Move excluded = fr->excluded_move;
    const Square prev_sq = previous_square(fr);
    const Move prev_move = (fr - 1)->current_move;
    const Piece prior_capture = pos.captured_piece();

    // 7. Table probe. Slot fields may change under other threads, so the
    // slot's depth and bound are read again at every test.
    const Key key = pos.rule50_adjusted_key();
    auto [slot, found] = transposition_table.probe(key);
    fr->tt_hit = found;
    Move tt_move = Root ? th.root_moves[th.pv_idx].pv[0] : found ? slot->move() : MOVE_NONE;
    Value tt_value = found ? value_from_table(slot->value(), ply, pos.rule50()) : NO_SCORE;
    const bool tt_capture = tt_move != MOVE_NONE && is_capture_stage(pos, tt_move);

    Value best_value = -INFINITE_SCORE;
    Value max_value = INFINITE_SCORE;
    Value eval = NO_SCORE;
    bool improving = false;

    // 8. A singular-extension search of this node keeps its frame's PV flag
    // and static value and skips 9 to 12.
    if (!excluded) {
        // 9. PV flag.
        fr->tt_pv = PvNode || (found && slot->is_pv());

        // 10. Experience: one entry may stand in for the table entry; in
        // non-PV nodes every deep-enough entry also feeds the histories.
        bool written = false;
        SearchHooks::visit_experience_entries(pos, key, [&](Move em, Value stored, int edepth) {
            if (edepth < depth) return true;
            const Value v = value_from_table(stored, ply, pos.rule50());
            if (!written && (!found || edepth > slot->depth())) {
                written = true;
                tt_move = em;
                tt_value = v;
                fr->tt_pv = fr->tt_hit = true;
                slot->store(key, v, true, v < beta ? BOUND_EXACT : BOUND_LOWER, edepth, em, NO_SCORE);
                if (PvNode) return false;
            }
            if (!PvNode) {
                const int b = history_bonus(edepth);
                if (v >= beta) {
                    if (!is_capture_stage(pos, em)) reward_quiet_move(th, pos, fr, em, b);
                    if (prev_sq != SQ_NONE && (fr - 1)->move_count <= 2 && !prior_capture)
                        update_continuation_stats(fr - 1, pos.piece_on(prev_sq), prev_sq,
                                                  -std::min(364 * edepth - 74, 1501));
                } else if (!is_plain_capture(pos, em)) {
                    update_main_history(hist.main_history[us][em & 0xFFF], -b);
                    update_continuation_stats(fr, pos.moved_piece(em), move_to(em), -b);
                }
            }
            return true;
        });

        // 11. Table cut-off (non-PV), with the history feedback of its move.
        if (!PvNode && slot->depth() > depth && tt_value != NO_SCORE &&
            (slot->bound() & (tt_value >= beta ? BOUND_LOWER : BOUND_UPPER))) {
            if (tt_move && tt_value >= beta) {
                if (!tt_capture) reward_quiet_move(th, pos, fr, tt_move, history_bonus(depth));
                if (prev_sq != SQ_NONE && (fr - 1)->move_count <= 2 && !prior_capture)
                    update_continuation_stats(fr - 1, pos.piece_on(prev_sq), prev_sq,
                                              -std::min(452 * depth, 1478));
            } else if (tt_move && !tt_capture) {
                const int b = history_malus(depth);
                update_main_history(hist.main_history[us][tt_move & 0xFFF], -b);
                update_continuation_stats(fr, pos.moved_piece(tt_move), move_to(tt_move), -b);
            }
            // Near the fifty-move horizon a stored value may no longer hold.
            if (pos.rule50() < 90) return tt_value;
        }

        // 12. Tablebase probe.
        const SearchHooks::TablebaseProbeSettings tb = SearchHooks::tablebase_probe_settings();
        if (!Root && tb.probe_limit) {
            const int pieces = pos.count_all();
            if (pieces <= tb.probe_limit && (pieces < tb.probe_limit || depth >= tb.probe_depth) &&
                !pos.rule50() && !pos.castling_rights()) {
                int status = 1;
                const int wdl = SearchHooks::probe_wdl(pos, &status);
                if (th.idx == 0) static_cast<MainThread&>(th).calls_count = 0;
                if (status) {
                    th.tb_hits.fetch_add(1, std::memory_order_relaxed);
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
                        slot->store(key, value_to_table(value, ply), fr->tt_pv, bound,
                                    std::min(depth + 6, 245), MOVE_NONE, NO_SCORE);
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
                }
            }
        }
    }

    // 13. Static evaluation; in check none, and steps 14 to 20 are skipped.
    if (fr->in_check) {
        fr->static_eval = NO_SCORE;
        improving = false;
    } else {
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

        // 14. Feedback for the previous quiet move from the change of the static value.
        if (prev_sq != SQ_NONE && !(fr - 1)->in_check && !prior_capture) {
            const int b = std::clamp(-18 * ((fr - 1)->static_eval + fr->static_eval), -1812, 1812);
            update_main_history(hist.main_history[them][prev_move & 0xFFF], b);
            const Piece prev_piece = pos.piece_on(prev_sq);
            if (type_of(prev_piece) != PAWN && move_kind(prev_move) != PROMOTION)
                update_pawn_history(hist.pawn_history[pawn_index(pos)][prev_piece][prev_sq], b / 4);
        }

        // 15. Improving: better than two (or four) plies ago.
        improving = (fr - 2)->static_eval != NO_SCORE   ? fr->static_eval > (fr - 2)->static_eval
                    : (fr - 4)->static_eval != NO_SCORE ? fr->static_eval > (fr - 4)->static_eval
                                                        : true;

        // 16. Razoring.
        {
            const int k = (fr + 1)->cutoff_count >= 4 ? 96 : 270;
            if (eval < alpha - 474 - k * depth * depth) {
                const Value v = quiescence<false>(th, pos, fr, alpha - 1, alpha, 0);
                if (v < alpha) return v;
            }
        }

        if constexpr (!PvNode) {
            // 17. Futility pruning.
            if (!fr->tt_pv && depth <= 8) {
                const int margin = cut_node && !fr->tt_hit ? 87 : 125;
                if (eval - margin * (depth - int(improving)) - (fr - 1)->stat_score / 321 >= beta &&
                    eval >= beta && eval <= 29461 && (!tt_move || tt_capture))
                    return eval;
            }

            // 18. Null-move search with verification at high depth.
            if (prev_move != MOVE_NULL && (fr - 1)->stat_score <= 17256 && eval >= beta &&
                eval >= fr->static_eval && fr->static_eval >= beta - 24 * depth + 281 && !excluded &&
                pos.non_pawn_material(us) && ply >= th.nmp_min_ply && beta >= -DECISIVE_LIMIT) {
                const int r = std::min((eval - beta) / 152, 6) + depth / 3 + 4;
                fr->current_move = MOVE_NULL;
                fr->continuation = hist.sentinel();
                PositionState st;
                pos.make_null_move(st);
                transposition_table.prefetch(pos.rule50_adjusted_key());
                const Value v = -node_search<NON_PV>(th, pos, fr + 1, -beta, -beta + 1, depth - r, !cut_node);
                pos.unmake_null_move();

                if (v >= beta && v <= DECISIVE_LIMIT) {
                    if (th.nmp_min_ply || depth <= 13) return v;
                    th.nmp_min_ply = ply + 3 * (depth - r) / 4;
                    const Value w = node_search<NON_PV>(th, pos, fr, beta - 1, beta, depth - r, false);
                    th.nmp_min_ply = 0;
                    if (w >= beta) return v;
                }
            }
        }

        // 19. Internal iterative reduction: no table move, less depth.
        if constexpr (PvNode) {
            if (!tt_move) {
                depth -= fr->tt_hit && slot->depth() >= depth ? 4 : 2;
                if (depth <= 0) return quiescence<true>(th, pos, fr, alpha, beta, 0);
            }
        } else if (cut_node && depth >= 8 && !tt_move) {
            depth -= 2;
        }

        // 20. Probcut: a capture that beats beta by a margin in a reduced search.
        if constexpr (!PvNode) {
            const Value pb = beta + 168 - (improving ? 70 : 0);
            if (depth > 3 && in_decisive_range(beta) &&
                !(slot->depth() >= depth - 3 && tt_value != NO_SCORE && tt_value < pb)) {
                MoveSelector picker(pos, tt_move, pb - fr->static_eval, hist);
                while (const Move m = picker.next_move()) {
                    if (m == excluded || !pos.is_legal(m)) continue;
                    transposition_table.prefetch(pos.key_after_move(m));
                    fr->current_move = m;
                    fr->continuation =
                        &hist.continuation_history[fr->in_check][1][pos.moved_piece(m)][move_to(m)];
                    PositionState st;
                    pos.make_move(m, st, pos.gives_check(m));
                    Value v = -quiescence<false>(th, pos, fr + 1, -pb, -pb + 1, 0);
                    if (v >= pb)
                        v = -node_search<NON_PV>(th, pos, fr + 1, -pb, -pb + 1, depth - 4, !cut_node);
                    pos.unmake_move(m);
                    if (v >= pb) {
                        slot->store(key, value_to_table(v, ply), fr->tt_pv, BOUND_LOWER, depth - 3, m,
                                    fr->static_eval);
                        return v - (pb - beta);
                    }
                }
                Eval::NNUE::prepare_accumulator(pos);
            }
        }
    }

    // 21. Small probcut in check: a deep enough table capture far above beta.
    if constexpr (!PvNode) {
        if (fr->in_check && tt_capture && (slot->bound() & BOUND_LOWER) && slot->depth() >= depth - 4 &&
            tt_value >= beta + 416 && in_decisive_range(tt_value) && in_decisive_range(beta))
            return beta + 416;
    }

    // The move loop.
    const PieceSquareHistory* cont[6] = {(fr - 1)->continuation,
                                         (fr - 2)->continuation,
                                         (fr - 3)->continuation,
                                         (fr - 4)->continuation,
                                         nullptr,
                                         (fr - 6)->continuation};
    const Move counter_move =
        prev_sq != SQ_NONE ? hist.counter_moves[pos.piece_on(prev_sq)][prev_sq] : MOVE_NONE;
    MoveSelector picker(pos, tt_move, depth, hist, cont, counter_move, fr->killers);

    const int pk = pawn_index(pos);
    const bool likely_fail_low = PvNode && tt_move && (slot->bound() & BOUND_UPPER) && slot->depth() >= depth;
    Move best_move = MOVE_NONE;
    int move_count = 0;
    bool move_count_pruning = false;
    bool singular_quiet = false;
    SearchedMoves searched;
    Move child_pv[PvNode ? MAX_SEARCH_PLY + 1 : 1];
    Value value = best_value;

    while (const Move m = picker.next_move(move_count_pruning)) {
        // 1. Legality; the root searches only the moves of its line group.
        if (m == excluded || !pos.is_legal(m)) continue;
        if (Root && !root_line_has(th, m)) continue;

        // 2. Move facts.
        fr->move_count = ++move_count;
        if (Root && th.idx == 0) report_current_move(th, pos, depth, m, move_count);
        const bool capture = is_capture_stage(pos, m);
        const Piece moved = pos.moved_piece(m);
        const Square to = move_to(m);
        const bool check = pos.gives_check(m);
        int next_depth = depth - 1;

        // 3. Late-move reduction base.
        const int rd = reduction_base(depth) * reduction_base(move_count);
        int r = (rd + 1500 - 977 * (beta - alpha) / th.root_delta) / 1024 + (rd > 850 && !improving);

        // 4. Shallow-depth pruning, on the parent's data before making the move.
        if (!Root && pos.non_pawn_material(us) && best_value >= -DECISIVE_LIMIT) {
            if (!move_count_pruning)
                move_count_pruning = move_count >= (improving ? 3 + depth * depth : (3 + depth * depth) / 2);
            int reduced_depth = next_depth - r;
            if (capture || check) {
                if (!check && reduced_depth < 7 && !fr->in_check) {
                    const PieceType captured = type_of(pos.piece_on(to));
                    if (fr->static_eval + 239 + 291 * reduced_depth + piece_value[captured] +
                            hist.capture_history[moved][to][captured] / 7 <
                        alpha)
                        continue;
                }
                if (!pos.see_at_least(m, -185 * depth)) continue;
            } else {
                int history = (*cont[0])[moved][to] + (*cont[1])[moved][to] + (*cont[3])[moved][to] +
                              hist.pawn_history[pk][moved][to];
                if (reduced_depth <= 5 && history < -3645 * depth) continue;
                history += 2 * hist.main_history[us][m & 0xFFF];
                reduced_depth += history / 7836;
                reduced_depth = std::max(reduced_depth, -1);
                if (!fr->in_check && reduced_depth <= 12 &&
                    fr->static_eval + (best_value < fr->static_eval - 62 ? 123 : 77) + 127 * reduced_depth <=
                        alpha)
                    continue;
                const int rdp = std::max(reduced_depth, 0);
                if (!pos.see_at_least(m, -26 * rdp * rdp)) continue;
            }
        }

        // 5. Extensions, only while the line is shorter than twice the iteration depth.
        int extension = 0;
        if (ply < 2 * th.root_depth) {
            if (!Root && m == tt_move && !excluded &&
                depth >= 4 - int(th.completed_depth > 24) + (PvNode && slot->is_pv() ? 2 : 0) &&
                in_decisive_range(tt_value) && (slot->bound() & BOUND_LOWER) && slot->depth() >= depth - 3) {
                // Singular test: is the table move the only good one?
                const Value singular_beta = tt_value - (64 + (!PvNode && fr->tt_pv ? 57 : 0)) * depth / 64;
                const int singular_depth = next_depth / 2;
                fr->excluded_move = m;
                const Value v = node_search<NON_PV>(th, pos, fr, singular_beta - 1, singular_beta,
                                                    singular_depth, PvNode ? false : cut_node);
                fr->excluded_move = MOVE_NONE;
                if (v < singular_beta) {
                    extension = 1;
                    singular_quiet = !tt_capture;
                    if (!PvNode && v < singular_beta - 18 && fr->double_extensions <= 11) {
                        extension = 2;
                        if (depth < 15) depth += 1;
                    }
                } else if (singular_beta >= beta) {
                    return singular_beta;  // multi-cut: several moves beat beta
                } else if (tt_value >= beta) {
                    extension = PvNode ? -2 : -3;
                } else if (!PvNode && cut_node) {
                    extension = depth < 19 ? -2 : -1;
                } else if (tt_value <= v) {
                    extension = -1;
                }
            } else if (check && depth > 9) {
                extension = 1;
            } else if (PvNode && m == tt_move && m == fr->killers[0] && (*cont[0])[moved][to] > 4193) {
                extension = 1;
            }
        }
        next_depth += extension;
        fr->double_extensions = (fr - 1)->double_extensions + (extension == 2);

        // 6. Make the move.
        transposition_table.prefetch(pos.key_after_move(m));
        fr->current_move = m;
        fr->continuation = &hist.continuation_history[fr->in_check][capture][moved][to];
        PositionState st;
        pos.make_move(m, st, check);

        // 7. Reduction adjustments.
        if constexpr (!PvNode) {
            if (fr->tt_pv) r -= cut_node && slot->depth() >= depth ? 3 : 2;
        } else if (!likely_fail_low) {
            r -= 2;
        }
        if ((fr - 1)->move_count > 7) r -= 1;
        if constexpr (!PvNode) {
            r += (cut_node ? 2 : 0) + (tt_capture ? 1 : 0);
        } else {
            r += (tt_capture ? 1 : 0) - 1;
        }
        if (singular_quiet) r -= 1;
        if (m == (fr - 4)->current_move && pos.has_repetition_in_history()) r += 2;
        if ((fr + 1)->cutoff_count > 3)
            r += 1;
        else if (m == tt_move)
            r = 0;
        fr->stat_score = 2 * hist.main_history[us][m & 0xFFF] + (*cont[0])[moved][to] +
                         (*cont[1])[moved][to] + (*cont[3])[moved][to] - 3848;
        r -= fr->stat_score / (depth >= 6 && depth <= 22 ? 14071 : 10216);

        // 8. Search: reduced null window, full-depth null window, full window.
        const int lmr_min_count = PvNode && ply <= 1 ? 2 : 1;
        const bool lmr_kind_ok =
            PvNode ? !capture : !fr->tt_pv || !capture || (cut_node && (fr - 1)->move_count > 1);
        if (depth >= 2 && move_count > lmr_min_count && lmr_kind_ok) {
            const int d = std::max(1, std::min(next_depth - r, next_depth + 1));
            value = -node_search<NON_PV>(th, pos, fr + 1, -(alpha + 1), -alpha, d, true);
            if (value > alpha && d < next_depth) {
                const bool deeper = value > best_value + 51 + 10 * (next_depth - d);
                const bool much_deeper = value > alpha + 700 && fr->double_extensions <= 6;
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
            value = -node_search<NON_PV>(th, pos, fr + 1, -(alpha + 1), -alpha, next_depth - (r > 3 ? 1 : 0),
                                         PvNode ? true : !cut_node);
        }
        if (PvNode && (move_count == 1 || value > alpha)) {
            child_pv[0] = MOVE_NONE;
            (fr + 1)->pv = child_pv;
            value = -node_search<PV>(th, pos, fr + 1, -beta, -alpha, next_depth, false);
        }

        // 9. Unmake; a stopped search's values mean nothing.
        pos.unmake_move(m);
        if (worker_pool.stop.load(std::memory_order_relaxed)) return VALUE_DRAW;

        if constexpr (Root) update_root_candidate(th, m, value, alpha, beta, move_count, child_pv);

        // 10. Best value, best move, line and cut-off.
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
                if (depth >= 3 && depth <= 11 && beta < 13828 && value > -11369) depth -= 2;
                alpha = value;
            }
        }

        // 11. Remember the moves that did not become best.
        if (m != best_move && move_count <= 32) {
            if (capture)
                searched.captures[searched.capture_count++] = m;
            else
                searched.quiets[searched.quiet_count++] = m;
        }
    }

    // End of the node: mate, stalemate, statistics and the table.
    if (!move_count) {
        best_value = excluded ? alpha : fr->in_check ? ply - MATE_SCORE : VALUE_DRAW;
    } else if (best_move) {
        update_node_stats(th, pos, fr, best_move, best_value, beta, prev_sq, searched, depth);
    } else if (!prior_capture && prev_sq != SQ_NONE) {
        // Every move failed low: the opponent's previous move was good.
        const int k = int(depth > 6) + int(PvNode || cut_node) + int(best_value < alpha - 657) +
                      int((fr - 1)->move_count > 10);
        const int b = k * history_bonus(depth);
        update_continuation_stats(fr - 1, pos.piece_on(prev_sq), prev_sq, b);
        update_main_history(hist.main_history[them][prev_move & 0xFFF], b / 2);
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
