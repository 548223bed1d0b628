// One stored experience: a move played in a position, with its search value,
// depth and how often it was seen; and the rank that orders the moves of one
// position, best first.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "board/position.h"
#include "board/types.h"

namespace Tavrek::Experience {

// The first 24 bytes are the file record, little-endian, without gaps, so
// records are read straight into entries and written straight out of them.
struct ExperienceEntry {
    Key key = 0;  // Position::rule50_adjusted_key
    uint32_t move = 0;
    int32_t value = 0;  // from the view of the side to move
    int32_t depth = 0;
    uint16_t count = 0;  // saturates at 65535
    uint8_t reserved[2] = {0, 0};
    ExperienceEntry* next = nullptr;  // next entry of the same key, lower rank
};

constexpr size_t EXPERIENCE_RECORD_BYTES = 24;
static_assert(offsetof(ExperienceEntry, next) == EXPERIENCE_RECORD_BYTES);
static_assert(std::endian::native == std::endian::little, "records are read and written in host order");

// The map's empty and deleted markers: entries with these keys are never
// linked, and records with them are passed over when a file loads.
constexpr Key EMPTY_KEY = 0;
constexpr Key DELETED_KEY = ~Key(0);
constexpr bool is_reserved_key(Key k) { return k == EMPTY_KEY || k == DELETED_KEY; }

// value, times depth / 10 from depth 10 on, times count / 3 from count 3 on;
// the divisions truncate and the products wrap around in 32 bits.
int32_t entry_weight(const ExperienceEntry& e);

// Whether a ranks above b: by weight (their difference taken with 32-bit
// wrap-around), then count, then depth. Equal in all three: neither does.
bool outranks(const ExperienceEntry& a, const ExperienceEntry& b);

// The entry of the chain that no other outranks, the first such in chain order.
const ExperienceEntry* best_of_chain(const ExperienceEntry* head);

// Files come from outside and keys can collide, so a record is trusted only
// as far as it is checked where it is used: its move (low 16 bits) must be a
// legal move of the position, its depth within 1..245 and its value no
// larger than a mate.
inline Move entry_move(const ExperienceEntry& e) { return Move(e.move & 0xFFFF); }
bool entry_in_range(const ExperienceEntry& e);
bool entry_playable(const Position& pos, const ExperienceEntry& e);

}  // namespace Tavrek::Experience
