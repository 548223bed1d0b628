#include "search/skill.h"

#include <algorithm>

#include "search/time_manager.h"

namespace Tavrek {

namespace {

uint32_t draw(uint64_t& s) {
    s ^= s >> 12;
    s ^= s << 25;
    s ^= s >> 27;
    return uint32_t(s * 0x2545F4914F6CDD1DULL);
}

// Used only by the MainThread, one search at a time.
uint64_t skill_rng_state = 0;

}  // namespace

double skill_level_from_elo(int32_t elo) {
    const double e = (elo - 1320) / 1870.0;
    const double level = ((37.2473 * e - 40.8525) * e + 22.2943) * e - 0.311438;
    return std::clamp(level, 0.0, 19.0);
}

SkillLevel SkillLevel::from_settings(const SearchSettings& s) {
    SkillLevel sk;
    sk.level = s.limit_strength ? skill_level_from_elo(s.uci_elo) : double(std::clamp(s.skill_level, 0, 20));
    sk.best = MOVE_NONE;
    return sk;
}

Move SkillLevel::pick_move(const RootCandidates& rm, size_t line_count) {
    if (skill_rng_state == 0) {
        // A zero state would stay zero forever.
        skill_rng_state = uint64_t(monotonic_ms());
        if (skill_rng_state == 0) skill_rng_state = 1;
    }
    return pick_move(rm, line_count, skill_rng_state);
}

Move SkillLevel::pick_move(const RootCandidates& rm, size_t line_count, uint64_t& rng_state) {
    line_count = std::min(line_count, rm.size());
    if (line_count == 0) return best = MOVE_NONE;

    const Value top = rm[0].score;
    // After a stop the list may be only partly sorted; a negative spread
    // would turn into a huge unsigned error term.
    const int32_t delta = std::clamp(top - rm[line_count - 1].score, 0, 208);
    const double weakness = 120.0 - 2.0 * level;
    const uint32_t w = uint32_t(weakness);
    Value highest_score = -INFINITE_SCORE;

    for (size_t i = 0; i < line_count; ++i) {
        const uint32_t r = draw(rng_state);
        const uint32_t noise = uint32_t(delta) * (r % w);
        const int32_t push = int32_t((double(top - rm[i].score) * weakness + double(noise)) / 128.0);
        if (rm[i].score + push >= highest_score) {
            highest_score = rm[i].score + push;
            best = rm[i].pv[0];
        }
    }
    return best;
}

}  // namespace Tavrek
