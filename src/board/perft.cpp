// Perft with bulk counting at the last level.
#include "board/perft.h"

#include "board/move_text.h"
#include "board/movegen.h"
#include "platform/output_lock.h"

namespace Tavrek {

namespace {

// Counts the leaves of the legal move tree by making each move on the shared position, counting
// below it and unmaking it. The last ply is not played: its size is the length of the legal move
// list.
size_t legal_move_count(const Position& pos) {
    ScoredMove list[MAX_MOVES];
    return size_t(generate_legal(pos, list) - list);
}

}  // namespace

uint64_t perft_count(Position& pos, int depth) {
    ScoredMove list[MAX_MOVES];
    ScoredMove* const end = generate_legal(pos, list);
    uint64_t nodes = 0;
    PositionState st;
    for (const ScoredMove* it = list; it != end; ++it) {
        pos.make_move(it->move, st, pos.gives_check(it->move));
        // Depth has to start at 2 or more: from 3 the recursion reaches 2 and stops, while a start
        // at 1 would step past this test.
        nodes += depth == 2 ? legal_move_count(pos) : perft_count(pos, depth - 1);
        pos.unmake_move(it->move);
    }
    return nodes;
}

uint64_t perft_root(Position& pos, int depth) {
    ScoredMove list[MAX_MOVES];
    ScoredMove* const end = generate_legal(pos, list);
    uint64_t total = 0;
    PositionState st;
    for (const ScoredMove* it = list; it != end; ++it) {
        uint64_t count = 1;
        if (depth > 1) {
            pos.make_move(it->move, st, pos.gives_check(it->move));
            count = depth == 2 ? legal_move_count(pos) : perft_count(pos, depth - 1);
            pos.unmake_move(it->move);
        }
        total += count;
        // Built after the subtree is counted and destroyed with the iteration, so the output lock
        // spans one line and not the search.
        SyncOutput out;
        out.stream() << UCI::format_move(it->move, pos.is_chess960()) << ": " << count << std::endl;
    }
    return total;
}

}  // namespace Tavrek
