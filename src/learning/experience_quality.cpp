#include "learning/experience_quality.h"

#include "learning/experience_store.h"

namespace Tavrek::Experience {

namespace {

constexpr int MAX_LINE_PLIES = 10;

}  // namespace

LineQuality line_quality(const ExperienceEntry& e0, Position& pos, int importance) {
    if (!entry_playable(pos, e0)) return {};
    const int32_t base = (10 - importance) * int32_t(e0.count);

    if (importance == 0) return {base / 10, pos.draw_after_move(entry_move(e0))};

    // Values are stored from the view of the side to move, so each side's
    // trend is kept apart; a rising trend of the opponent counts against the
    // root move. The root side's trend starts from the entry's count.
    const Color us = pos.side_to_move(), them = opponent(us);
    const ExperienceEntry* last[2] = {nullptr, nullptr};
    int64_t steps[2] = {0, 0};
    int64_t trend[2] = {0, 0};
    last[us] = &e0;
    steps[us] = 1;
    trend[us] = e0.count;

    PositionState states[MAX_LINE_PLIES];
    Move made[MAX_LINE_PLIES];
    int plies = 0;
    bool draw = false;
    for (const ExperienceEntry* e = &e0;;) {
        made[plies] = entry_move(*e);
        pos.make_move(made[plies], states[plies]);
        ++plies;
        draw = draw || pos.is_draw(pos.game_ply());
        if (plies == MAX_LINE_PLIES) break;

        const ExperienceEntry* head = find_entries(pos.rule50_adjusted_key());
        if (!head) break;
        e = best_of_chain(head);
        if (!entry_playable(pos, *e)) break;

        const Color s = pos.side_to_move();
        if (last[s]) {
            trend[s] += int32_t(uint32_t(e->value) - uint32_t(last[s]->value));
            steps[s] += 1;
        }
        last[s] = e;
    }
    while (plies) pos.unmake_move(made[--plies]);

    const int64_t trend_term = int64_t(importance) * (trend[us] - trend[them]) / (steps[us] + steps[them]);
    return {int32_t(uint32_t(base) + uint32_t(trend_term)) / 10, draw};
}

}  // namespace Tavrek::Experience
