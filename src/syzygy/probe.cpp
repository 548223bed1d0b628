#include "syzygy/probe.h"

#include "board/movegen.h"
#include "syzygy/decode.h"
#include "syzygy/registry.h"

namespace Tavrek::Syzygy {

bool is_checkmated(const Position& pos) { return pos.checkers() && MoveList(pos).empty(); }

namespace {

constexpr int sign(int v) { return (v > 0) - (v < 0); }

bool is_zeroing(const Position& pos, Move m) {
    return pos.is_capture(m) || type_of(pos.moved_piece(m)) == PAWN;
}

// The outcome the position's own table stores; only the two kings are a
// draw without any table.
WdlOutcome own_wdl(Position& pos, TBProbeStatus* status) {
    if (pos.count_all() == 2) return WDL_DRAW;
    const TBIndexSlot* slot = find_tables(pos.material_key());
    if (!slot || !ensure_mapped(*slot->wdl)) {
        *status = PROBE_FAILED;
        return WDL_DRAW;
    }
    return probe_table(pos, *slot->wdl, status);
}

// The distance the position's own DTZ table stores. A table that holds only
// the other side to move is resolved by one ply of search; a second such
// answer below that search cannot come from a sound table.
int32_t own_dtz(Position& pos, WdlOutcome wdl, TBProbeStatus* status, bool other_side_allowed) {
    const TBIndexSlot* slot = find_tables(pos.material_key());
    if (!slot || !ensure_mapped(*slot->dtz)) {
        *status = PROBE_FAILED;
        return 0;
    }
    const int32_t d = probe_table(pos, *slot->dtz, wdl, status);
    if (*status == PROBE_OTHER_SIDE_STORED && !other_side_allowed) {
        report_corrupt(*slot->dtz);
        *status = PROBE_FAILED;
    }
    return d;
}

int32_t dtz_search(Position& pos, TBProbeStatus* status, bool other_side_allowed) {
    *status = PROBE_OK;
    int best = WDL_LOSS, count = 0;
    ScoredMove list[MAX_MOVES];
    const ScoredMove* const last = generate_legal(pos, list);

    // Zeroing moves first: their outcome is all their DTZ needs.
    for (const ScoredMove* it = list; it != last; ++it) {
        if (!is_zeroing(pos, it->move)) continue;
        PositionState st;
        pos.make_move(it->move, st);
        const int v = -wdl_score(pos, status);
        pos.unmake_move(it->move);
        if (*status == PROBE_FAILED) return 0;
        ++count;
        if (v > best) {
            if (v == WDL_WIN) {
                *status = PROBE_ZEROING_BEST_MOVE;
                return wdl_to_dtz[WDL_WIN + 2];
            }
            best = v;
        }
    }
    if (count > 0 && count == last - list) {
        *status = PROBE_ZEROING_BEST_MOVE;
        return best == WDL_DRAW ? 0 : wdl_to_dtz[best + 2];
    }

    const int v = own_wdl(pos, status);
    if (*status == PROBE_FAILED) return 0;
    WdlOutcome wdl;
    if (best < v) {
        *status = PROBE_OK;
        wdl = WdlOutcome(v);
    } else {
        *status = best > WDL_DRAW ? PROBE_ZEROING_BEST_MOVE : PROBE_OK;
        wdl = WdlOutcome(best);
    }
    if (wdl == WDL_DRAW) return 0;
    if (*status == PROBE_ZEROING_BEST_MOVE) return wdl_to_dtz[wdl + 2];

    const int32_t d = own_dtz(pos, wdl, status, other_side_allowed);
    if (*status == PROBE_FAILED) return 0;
    if (*status != PROBE_OTHER_SIDE_STORED)
        return (d + (wdl == WDL_CURSED_WIN || wdl == WDL_BLESSED_LOSS ? 100 : 0)) * sign(wdl);

    // The table stores the other side to move: the best reply over one ply.
    *status = PROBE_OTHER_SIDE_STORED;
    int32_t min = 65535;
    for (const ScoredMove* it = list; it != last; ++it) {
        const Move m = it->move;
        const bool zeroing = is_zeroing(pos, m);
        PositionState st;
        pos.make_move(m, st);
        int32_t d1 = zeroing ? -wdl_to_dtz[wdl_score(pos, status) + 2] : -dtz_search(pos, status, false);
        if (d1 == 1 && is_checkmated(pos))
            min = 1;
        else {
            if (!zeroing) d1 += sign(d1);
            if (d1 < min && sign(d1) == sign(wdl)) min = d1;
        }
        pos.unmake_move(m);
        if (*status == PROBE_FAILED) return 0;
    }
    return min == 65535 ? -1 : min;
}

}  // namespace

WdlOutcome wdl_score(Position& pos, TBProbeStatus* status) {
    int best = WDL_LOSS, count = 0;
    ScoredMove list[MAX_MOVES];
    const ScoredMove* const last = generate_legal(pos, list);

    // Captures first: each leads to a smaller table, and one that wins
    // settles the question.
    for (const ScoredMove* it = list; it != last; ++it) {
        if (!pos.is_capture(it->move)) continue;
        PositionState st;
        pos.make_move(it->move, st);
        const int v = -wdl_score(pos, status);
        pos.unmake_move(it->move);
        if (*status == PROBE_FAILED) return WDL_DRAW;
        ++count;
        if (v > best) {
            if (v == WDL_WIN) {
                *status = PROBE_ZEROING_BEST_MOVE;
                return WDL_WIN;
            }
            best = v;
        }
    }
    if (count > 0 && count == last - list) {
        *status = PROBE_ZEROING_BEST_MOVE;
        return WdlOutcome(best);
    }

    const int v = own_wdl(pos, status);
    if (*status == PROBE_FAILED) return WDL_DRAW;
    if (best < v) {
        *status = PROBE_OK;
        return WdlOutcome(v);
    }
    *status = best > WDL_DRAW ? PROBE_ZEROING_BEST_MOVE : PROBE_OK;
    return WdlOutcome(best);
}

int32_t dtz_score(Position& pos, TBProbeStatus* status) { return dtz_search(pos, status, true); }

TablebaseProbes board_printout_probes() {
    return {tb_max_pieces, &probe_with_int_status<wdl_score>, &probe_with_int_status<dtz_score>};
}

}  // namespace Tavrek::Syzygy
