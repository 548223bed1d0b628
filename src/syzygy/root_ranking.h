// Ranking the root moves by the tables at the start of a search, and the
// tablebase settings that the node searches and the "info" line read.
#pragma once

#include <cstdint>
#include <vector>

#include "board/position.h"
#include "board/types.h"

namespace Tavrek::Syzygy {

// Written only by rank_root_moves, on the thread that starts a search,
// before any search thread runs; read-only while the search runs.
struct TBSearchConfig {
    bool use_rule50 = true;
    int32_t probe_depth = 0;
    int32_t probe_limit = 0;  // piece count; 0: the node searches never probe
    bool root_in_tables = false;
};

extern TBSearchConfig tb_search_config;

constexpr int32_t TB_WIN_RANK = 1 << 18;

// One root move with what the tables say of it.
struct TBRootMove {
    Move move;
    int32_t tb_rank = 0;
    Value tb_score = 0;
};

// The option values the ranking starts from ("Syzygy50MoveRule",
// "SyzygyProbeDepth", "SyzygyProbeLimit").
struct TBOptions {
    bool rule50 = true;
    int32_t probe_depth = 1;
    int32_t probe_limit = 7;
};

// Sets every move's rank and score, sorts the moves stably by rank (highest
// first) and writes tb_search_config. Ranks by DTZ when every DTZ probe
// succeeds, else by WDL; leaves every rank 0 when the root is not covered.
// The position is restored on return.
void rank_root_moves(Position& pos, std::vector<TBRootMove>& moves, const TBOptions& options);

}  // namespace Tavrek::Syzygy
