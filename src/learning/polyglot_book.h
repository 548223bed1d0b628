// Polyglot opening books: a book file held whole in memory, asked for a move
// in the root position before the search starts. The engine has two books,
// each loaded from its own file option and probed with its own settings.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "board/position.h"
#include "board/types.h"

namespace Tavrek {

// One 16-byte record of a book file (big-endian on disk), in host byte order
// once loaded. Records are sorted by key; the records of one key are adjacent.
struct PolyglotEntry {
    uint64_t key;
    // bits 0-5 destination, 6-11 origin (the engine's own square fields),
    // 12-14 promotion piece: 0 none, 1 knight, 2 bishop, 3 rook, 4 queen
    uint16_t move;
    uint16_t weight;
    uint32_t learn;  // loaded, never used
};

class PolyglotBook {
public:
    // Disables the book, then loads path unless it is empty or "<empty>".
    void init(const std::string& path);
    // Replaces the book's entries by the file's. Every failure prints one
    // "info string" line and leaves the book disabled; success prints
    // "info string Book loaded: " with the path and enables it.
    void open_file(const std::string& path);
    // Frees the entries; the book is disabled.
    void release();

    // A move for the position, or MOVE_NONE when the book has none. The
    // heaviest entry when pick_best, else one drawn at random by weight; a
    // choice that draws at once is replaced by one other entry of the key.
    // Returns with the position as it found it.
    Move probe(Position& pos, bool pick_best);

    // The engine move of a book move, or MOVE_NONE. A promotion is returned
    // as coded, without asking the position; any other move only when it is
    // legal (castling is coded as the king taking its own rook in both codes).
    static Move to_engine_move(const Position& pos, uint16_t book_move);

    bool enabled() const { return enabled_; }
    int32_t entry_count() const { return entry_count_; }

    // What the last probe found of the position's key: its first entry, its
    // heaviest (the first of the largest weight), the entry chosen, the
    // number of entries and their weight sum; -1 and 0 when it found none.
    int32_t first_index() const { return first_index_; }
    int32_t best_index() const { return best_index_; }
    int32_t chosen_index() const { return chosen_index_; }
    int32_t key_entry_count() const { return key_entry_count_; }
    int64_t weight_sum() const { return weight_sum_; }

private:
    int32_t entry_count_ = 0;
    std::unique_ptr<PolyglotEntry[]> entries_;
    bool enabled_ = false;
    int32_t first_index_ = -1;
    int32_t best_index_ = -1;
    int32_t chosen_index_ = -1;
    int32_t key_entry_count_ = 0;
    // A key may hold more entries than 32 bits of weight can sum.
    int64_t weight_sum_ = 0;
};

// Loaded from "Book1 File" and "Book2 File"; empty and disabled before start-up.
extern PolyglotBook book1;
extern PolyglotBook book2;

// State of the generator of the weighted choices: the calendar time in
// seconds at program start, advanced once by every probe that finds its key.
extern uint64_t book_rng_state;

// Frees book2's entries, then book1's. Runs at exit.
void release_books();

}  // namespace Tavrek
