// Where the search meets the tablebases and the experience store. Each hook
// answers "nothing there" until its subsystem fills it in; the node searches
// call them at the places the search needs, so filling a hook changes no
// search code.
#pragma once

#include <string>
#include <vector>

#include "board/position.h"
#include "board/types.h"
#include "learning/experience_learning.h"
#include "learning/experience_store.h"
#include "search/limits.h"
#include "search/root_candidate.h"
#include "syzygy/probe.h"
#include "syzygy/registry.h"
#include "syzygy/root_ranking.h"

namespace Tavrek::SearchHooks {

// --- Experience store ---------------------------------------------------
// Walks the experience entries of a rule-50-adjusted key in chain order
// (best first), calling visit(move, stored value, depth) for each entry at
// least min_depth deep until it returns false. Visits nothing while the store
// is absent or disabled, and passes over entries whose move is not legal in
// pos (a key collision or a damaged file) or whose depth or value is out of
// range. The depth is compared first: it is cheap, and most entries of a
// chain are too shallow for the node.
template <typename Visit>
inline void visit_experience_entries(const Position& pos, Key key, int min_depth, Visit&& visit) {
    if (!Experience::experience_enabled) return;
    for (const Experience::ExperienceEntry* e = Experience::find_entries(key); e; e = e->next)
        if (e->depth >= min_depth && Experience::entry_playable(pos, *e) &&
            !visit(Experience::entry_move(*e), Value(e->value), int(e->depth)))
            return;
}

// Writes out entries that are not yet in the file.
inline void save_pending_experience() { Experience::save_pending(); }
// A new game lets a paused learner record again.
inline void resume_learning() { Experience::learning_paused = false; }

// --- Tablebases -----------------------------------------------------------
// The probe settings of the current search; a probe limit of 0 means the
// node searches never probe.
using TablebaseProbeSettings = Syzygy::TBSearchConfig;
inline const TablebaseProbeSettings& tablebase_probe_settings() { return Syzygy::tb_search_config; }

// WDL outcome for the side to move (-2..2). The caller sets *status to 1 (Ok)
// first; 0 on return means the probe failed.
inline int probe_wdl(Position& pos, int* status) {
    return Syzygy::probe_with_int_status<Syzygy::wdl_score>(pos, status);
}

// Ranks the root moves by the tables and orders them by rank (the moves
// hold only their start values yet); sets the probe settings of the search.
// Whether the tables ranked the root.
inline bool rank_root_moves(Position& pos, RootCandidates& root, const SearchSettings& settings) {
    std::vector<Syzygy::TBRootMove> moves;
    moves.reserve(root.size());
    for (const RootCandidate& rc : root) moves.push_back({rc.pv[0]});
    Syzygy::rank_root_moves(
        pos, moves, {settings.syzygy_50_move_rule, settings.syzygy_probe_depth, settings.syzygy_probe_limit});
    for (size_t i = 0; i < root.size(); ++i) {
        root[i] = RootCandidate(moves[i].move);
        root[i].tb_rank = moves[i].tb_rank;
        root[i].tb_score = moves[i].tb_score;
    }
    return Syzygy::tb_search_config.root_in_tables;
}

// Registers the tables found on the path ("SyzygyPath").
inline void reload_tablebases(const std::string& path) { Syzygy::reload(path); }

}  // namespace Tavrek::SearchHooks
