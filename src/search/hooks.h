// Where the search meets the tablebases and the experience store. Each hook
// answers "nothing there" until its subsystem fills it in; the node searches
// call them at the places the search needs, so filling a hook changes no
// search code.
#pragma once

#include <string>

#include "board/position.h"
#include "board/types.h"
#include "learning/experience_learning.h"
#include "learning/experience_store.h"

namespace Tavrek::SearchHooks {

// --- Experience store ---------------------------------------------------
// Walks the experience entries of a rule-50-adjusted key in chain order
// (best first), calling visit(move, stored value, depth) for each until it
// returns false. Visits nothing while the store is absent or disabled, and
// passes over entries whose move is not legal in pos (a key collision or a
// damaged file) or whose depth or value is out of range.
template <typename Visit>
inline void visit_experience_entries(const Position& pos, Key key, Visit&& visit) {
    if (!Experience::experience_enabled) return;
    for (const Experience::ExperienceEntry* e = Experience::find_entries(key); e; e = e->next)
        if (Experience::entry_playable(pos, *e) &&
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
