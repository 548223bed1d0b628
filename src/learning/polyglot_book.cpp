#include "learning/polyglot_book.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <new>

#include "board/movegen.h"
#include "board/random.h"
#include "learning/polyglot_key.h"
#include "platform/clock.h"
#include "platform/memory.h"
#include "platform/output_lock.h"
#include "platform/terminal.h"

namespace Tavrek {

// The whole file is read straight into the entry array, so the record must
// have the file's layout.
static_assert(sizeof(PolyglotEntry) == 16);
static_assert(offsetof(PolyglotEntry, move) == 8 && offsetof(PolyglotEntry, weight) == 10 &&
              offsetof(PolyglotEntry, learn) == 12);

PolyglotBook book1;
PolyglotBook book2;
uint64_t book_rng_state = uint64_t(calendar_seconds());

namespace {

// The entry count is a signed 32-bit number of 16-byte records and the size
// is held as signed 32 bits, so a file must stay below 2 GiB.
constexpr uint64_t BOOK_SIZE_LIMIT = uint64_t(1) << 31;
constexpr uint64_t ENTRY_SIZE = sizeof(PolyglotEntry);

// Built after the books, so it is destroyed before them.
struct BookRelease {
    ~BookRelease() { release_books(); }
} book_release;

void to_host_order(PolyglotEntry* entries, int32_t count) {
    if constexpr (std::endian::native == std::endian::little) {
        for (int32_t i = 0; i < count; ++i) {
            PolyglotEntry& e = entries[i];
            e.key = __builtin_bswap64(e.key);
            e.move = __builtin_bswap16(e.move);
            e.weight = __builtin_bswap16(e.weight);
            e.learn = __builtin_bswap32(e.learn);
        }
    }
}

int promotion_code(uint16_t book_move) { return (book_move >> 12) & 7; }

}  // namespace

void release_books() {
    book2.release();
    book1.release();
}

void PolyglotBook::release() {
    enabled_ = false;
    entries_.reset();
    entry_count_ = 0;
}

void PolyglotBook::init(const std::string& path) {
    enabled_ = false;
    if (!path.empty() && path != "<empty>") open_file(path);
}

void PolyglotBook::open_file(const std::string& path) {
    // Only a regular file is opened: a folder cannot be read as a book, and
    // a pipe or a device could block the command loop or never end.
    std::error_code ec;
    std::ifstream file;
    if (std::filesystem::is_regular_file(path, ec)) file.open(path, std::ios::binary);
    if (!file.is_open()) {
        print_info("Could not open " + safe_echo(path));
        return;
    }

    release();

    file.seekg(0, std::ios::end);
    const std::streamoff end = file.tellg();
    file.seekg(0, std::ios::beg);
    if (end < 0 || !file) {
        print_info("Could not read " + safe_echo(path));
        return;
    }
    const uint64_t size = uint64_t(end);
    if (size >= BOOK_SIZE_LIMIT) {
        print_info("Book file too large (2 GiB or more): " + safe_echo(path));
        return;
    }
    // Only whole entries are used; 1 to 15 trailing bytes (a book written
    // with padding or an appended byte or two) are read and left alone.
    const int32_t count = int32_t(size / ENTRY_SIZE);
    const uint64_t whole = uint64_t(count) * ENTRY_SIZE;
    std::unique_ptr<PolyglotEntry[]> entries;
    if (count > 0) {
        // Linux grants address space it cannot back; ask first, so a book the
        // machine cannot hold is refused here rather than by the kernel later.
        if (memory_can_hold(size)) entries.reset(new (std::nothrow) PolyglotEntry[size_t(count)]);
        if (!entries) {
            print_info("Memory allocation failed" + safe_echo(path));
            return;
        }
        file.read(reinterpret_cast<char*>(entries.get()), std::streamsize(whole));
    }
    char trailing[ENTRY_SIZE];
    if (size > whole) file.read(trailing, std::streamsize(size - whole));
    if (!file) {
        print_info("Could not read " + safe_echo(path));
        return;
    }
    to_host_order(entries.get(), count);

    entries_ = std::move(entries);
    entry_count_ = count;
    print_info("Book loaded: " + safe_echo(path));
    enabled_ = true;
}

Move PolyglotBook::to_engine_move(const Position& pos, uint16_t book_move) {
    const int promotion = promotion_code(book_move);
    if (promotion) return Move(book_move & 0x0FFF) + (promotion + 3) * 4096;

    // Origin and destination (and an empty promotion field) are the low 14
    // bits of the engine's move; the kind bits decide nothing more.
    for (const ScoredMove& sm : MoveList(pos))
        if ((sm.move & 0x3FFF) == book_move) return sm.move;
    return MOVE_NONE;
}

Move PolyglotBook::probe(Position& pos, bool pick_best) {
    if (!enabled_) return MOVE_NONE;

    const Key key = polyglot_key(pos);
    first_index_ = best_index_ = chosen_index_ = -1;
    key_entry_count_ = 0;
    weight_sum_ = 0;

    // Halve the range down to a window of at most 8 entries; a hit narrows it
    // to the entries around the match at once.
    int32_t lo = 0, hi = entry_count_;
    while (hi - lo >= 9) {
        const int32_t mid = (lo + hi) / 2;
        if (entries_[mid].key < key)
            lo = mid;
        else if (entries_[mid].key > key)
            hi = mid;
        else {
            lo = std::max(0, mid - 4);
            hi = std::min(entry_count_, mid + 4);
        }
    }
    int32_t found = lo;
    while (found < hi && entries_[found].key != key) ++found;
    if (found == hi) return MOVE_NONE;
    while (found > 0 && entries_[found - 1].key == key) --found;
    first_index_ = found;

    for (int32_t i = first_index_; i < entry_count_ && entries_[i].key == key; ++i) {
        ++key_entry_count_;
        weight_sum_ += entries_[i].weight;
        if (best_index_ < 0 || entries_[i].weight > entries_[best_index_].weight) best_index_ = i;
    }

    // Advanced by every probe that finds its key, also when the best entry is
    // taken, so the sequence of draws depends only on how many probes found one.
    Xorshift64Star rng(book_rng_state);
    uint64_t r = uint32_t(rng.next());
    book_rng_state = rng.state();

    // An entry of weight 0 covers no value of r and is never drawn.
    chosen_index_ = best_index_;
    if (weight_sum_ > 0) {
        r %= uint64_t(weight_sum_);
        uint64_t covered = 0;
        for (int32_t i = first_index_;; ++i) {
            covered += entries_[i].weight;
            if (r < covered) {
                chosen_index_ = i;
                break;
            }
        }
    }

    // The only move the book knows is played even if it draws.
    if (key_entry_count_ == 1) return to_engine_move(pos, entries_[best_index_].move);

    if (pick_best) chosen_index_ = best_index_;

    // The draw test makes the move on the board, which only a legal move may
    // be; a promotion code comes back untested and may belong to a colliding
    // or damaged entry. Such a move is returned as it is: it matches no root
    // move, so the search drops it.
    auto draws = [&pos](uint16_t book_move, Move m) {
        if (promotion_code(book_move) && !MoveList(pos).contains(m)) return false;
        return pos.draw_after_move(m);
    };

    const uint16_t chosen = entries_[chosen_index_].move;
    const Move m = to_engine_move(pos, chosen);
    if (m == MOVE_NONE) return MOVE_NONE;
    if (!draws(chosen, m)) return m;

    // The choice draws at once: try one other entry of the key.
    const int32_t other = chosen_index_ != first_index_ ? first_index_ : first_index_ + 1;
    const uint16_t alternative = entries_[other].move;
    const Move m2 = to_engine_move(pos, alternative);
    if (m2 != MOVE_NONE && !draws(alternative, m2)) return m2;
    return MOVE_NONE;
}

}  // namespace Tavrek
