// The root candidate's ponder move from the table.
#include "search/root_candidate.h"

#include "board/movegen.h"
#include "search/tt.h"

namespace Tavrek {

bool RootCandidate::ponder_from_table(Position& pos) {
    if (pv[0] == MOVE_NONE) return false;
    PositionState st;
    pos.make_move(pv[0], st, pos.gives_check(pv[0]));
    const auto probe = transposition_table.probe(pos.rule50_adjusted_key());
    if (probe.found) {
        const Move reply = probe.slot->move();
        // The stored move may come from another position whose key collides, so it is accepted
        // only if generated here, while the root move is still made on the board.
        if (reply != MOVE_NONE && MoveList(pos).contains(reply)) pv.push_back(reply);
    }
    pos.unmake_move(pv[0]);
    return pv.size() > 1;
}

}  // namespace Tavrek
