// Where the search meets the tablebases and the experience store. Each hook
// answers "nothing there" until its subsystem fills it in; the node searches
// call them at the places the search needs, so filling a hook changes no
// search code.
#pragma once

#include <string>

#include "board/position.h"
#include "board/types.h"

namespace Tavrek::SearchHooks {

// --- Experience store ---------------------------------------------------
// Walks the experience entries of a rule-50-adjusted key in chain order
// (best first), calling visit(move, stored value, depth) for each until it
// returns false. Visits nothing while the store is absent or disabled.
template <typename Visit>
inline void visit_experience_entries(Key key, Visit&& visit) {
    (void)key;
    (void)visit;
}

// Writes out entries that are not yet in the file.
inline void save_pending_experience() {}
// A new game lets a paused learner record again.
inline void resume_learning() {}

// --- Tablebases -----------------------------------------------------------
// The probe settings of the current search; a probe limit of 0 means the
// node searches never probe.
struct TablebaseProbeSettings {
    bool use_rule50 = true;
    int probe_depth = 0;
    int probe_limit = 0;
};
inline TablebaseProbeSettings tablebase_probe_settings() { return {}; }

// WDL outcome for the side to move (-2..2). The caller sets *status to 1 (Ok)
// first; 0 on return means the probe failed.
inline int probe_wdl(Position& pos, int* status) {
    (void)pos;
    *status = 0;
    return 0;
}

// Registers the tables found on the path ("SyzygyPath").
inline void reload_tablebases(const std::string& path) { (void)path; }

}  // namespace Tavrek::SearchHooks
