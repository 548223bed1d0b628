// The main search thread and the experience store: the experience book
// before a search, the learning update after it, and the control hooks that
// MainThread::search calls.
#include <algorithm>
#include <map>
#include <vector>

#include "board/move_text.h"
#include "board/random.h"
#include "learning/experience_learning.h"
#include "learning/experience_quality.h"
#include "learning/experience_store.h"
#include "platform/clock.h"
#include "platform/output_lock.h"
#include "search/control_hooks.h"
#include "search/limits.h"
#include "search/thread.h"
#include "search/uci_text.h"
#include "search/worker_pool.h"

namespace Tavrek {

namespace ControlHooks {

void wait_for_experience_load() { Experience::wait_for_store_load(); }

bool experience_enabled() { return Experience::experience_enabled && Experience::experience_store; }

bool learning_paused() { return Experience::learning_paused; }

}  // namespace ControlHooks

namespace {

// Seeded at its first random pick from the steady clock, then kept for the
// whole run; apart from the Polyglot books' generator.
Xorshift64Star& experience_book_generator() {
    static Xorshift64Star generator{uint64_t(monotonic_ms())};
    return generator;
}

// Running figures of one move the other threads chose, for the MultiPV entries.
struct MultiPVResult {
    int32_t depth;
    int32_t value_sum;
    int32_t threads;
};

}  // namespace

Move MainThread::pick_experience_book_move(Position& pos) {
    const Experience::ExperienceEntry* head = Experience::find_entries(pos.rule50_adjusted_key());
    if (!head) return MOVE_NONE;

    const SearchSettings& s = search_settings;
    std::vector<Experience::RatedEntry> candidates;
    for (const Experience::ExperienceEntry* e = head; e; e = e->next) {
        if (e->depth < s.experience_book_min_depth) continue;
        const Experience::LineQuality q =
            Experience::line_quality(*e, pos, s.experience_book_eval_importance);
        if (q.quality <= 0 || q.draw) continue;
        candidates.push_back({e, q.quality});
    }
    if (candidates.empty()) return MOVE_NONE;
    Experience::sort_best_first(candidates);

    // Worst first, so that the interface is left showing the best one, as
    // after a search that ended on it.
    uint64_t line = 0;
    for (auto c = candidates.rbegin(); c != candidates.rend(); ++c) {
        const Experience::ExperienceEntry& e = *c->entry;
        SyncOutput out;
        out.stream() << "info depth " << e.depth << " seldepth " << e.depth << " multipv 1 score "
                     << UCI::format_score(e.value) << " nodes " << ++line << " nps 0 tbhits 0 time 0 pv "
                     << UCI::format_move(Experience::entry_move(e), pos.is_chess960()) << std::endl;
    }

    size_t chosen = 0;
    if (!s.experience_book_best_move && candidates.size() > 1) {
        // Among the better half, and at least among the first two.
        const uint32_t r = uint32_t(experience_book_generator().next());
        chosen = r % std::max<uint32_t>(2, uint32_t(candidates.size()) / 2);
    }
    return Experience::entry_move(*candidates[chosen].entry);
}

void MainThread::record_experience(Thread& best) {
    Experience::ExperienceData* store = Experience::experience_store.get();
    const Position& root = best.root_pos;
    const Key key = root.rule50_adjusted_key();
    const RootCandidate& played = best.root_moves[0];

    const auto learned = [&](Move m, Value value, int32_t depth) {
        Experience::ExperienceEntry e;
        e.key = key;
        e.move = uint32_t(m);
        e.value = value;
        e.depth = depth;
        e.count = 1;
        return e;
    };
    if (store) {
        store->add_learned(learned(played.pv[0], played.score, best.completed_depth),
                           Experience::ExperienceData::Source::PrincipalVariation);

        // The other threads' first moves, where they differ from the one
        // played: the deepest result of each move, values of equal depth
        // averaged.
        std::map<Move, MultiPVResult> others;
        for (const Thread* th : worker_pool) {
            const RootCandidate& rm = th->root_moves[0];
            if (rm.pv[0] == played.pv[0]) continue;
            const auto [it, added] =
                others.try_emplace(rm.pv[0], MultiPVResult{th->completed_depth, rm.score, 1});
            if (added) continue;
            MultiPVResult& r = it->second;
            if (r.depth < th->completed_depth)
                r = {th->completed_depth, rm.score, 1};
            else if (r.depth == th->completed_depth) {
                r.value_sum += rm.score;
                r.threads += 1;
            }
        }
        for (const auto& [m, r] : others)
            store->add_learned(learned(m, r.value_sum / r.threads, r.depth),
                               Experience::ExperienceData::Source::MultiPV);
    }

    if (Experience::learning_pause_due(root.game_ply(), played.score, root.count_all())) {
        Experience::save_pending();
        Experience::learning_paused = true;
    }
}

}  // namespace Tavrek
