#include "learning/experience_entry.h"

#include <cstdlib>

namespace Tavrek::Experience {

namespace {

int32_t wrapping_mul(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }
int32_t wrapping_sub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }

}  // namespace

int32_t entry_weight(const ExperienceEntry& e) {
    int32_t w = e.value;
    if (e.depth >= 10) w = wrapping_mul(w, e.depth / 10);
    if (e.count >= 3) w = wrapping_mul(w, e.count / 3);
    return w;
}

bool outranks(const ExperienceEntry& a, const ExperienceEntry& b) {
    int32_t d = wrapping_sub(entry_weight(a), entry_weight(b));
    if (d == 0) d = a.count != b.count ? int32_t(a.count) - int32_t(b.count) : wrapping_sub(a.depth, b.depth);
    return d > 0;
}

const ExperienceEntry* best_of_chain(const ExperienceEntry* head) {
    const ExperienceEntry* best = head;
    for (const ExperienceEntry* e = head; e; e = e->next)
        if (outranks(*e, *best)) best = e;
    return best;
}

bool entry_in_range(const ExperienceEntry& e) {
    return e.depth >= 1 && e.depth < MAX_SEARCH_PLY && e.value >= -MATE_SCORE && e.value <= MATE_SCORE;
}

bool entry_playable(const Position& pos, const ExperienceEntry& e) {
    const Move m = entry_move(e);
    return entry_in_range(e) && pos.is_pseudo_legal(m) && pos.is_legal(m);
}

}  // namespace Tavrek::Experience
