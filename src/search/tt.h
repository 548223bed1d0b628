// The transposition table: one table of search results shared by every
// search thread, read and written without locks.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "board/types.h"

namespace Tavrek {

// One stored result, 10 bytes. Search threads read and write slots
// concurrently without any lock; every field is accessed as a whole value of
// its own width through relaxed atomic references, so a reader may see
// fields of different writes mixed but never a torn field. The key tag is the
// only identity check; the move is verified and the value treated as a hint
// by every reader.
struct TTSlot {
    uint16_t key_tag_;
    uint8_t depth_code_;  // depth + 7; 0 marks an empty slot
    uint8_t gen_bound_;   // bits 0-1 bound, bit 2 PV flag, bits 3-7 generation
    uint16_t move_;
    int16_t value_;
    int16_t eval_;

    uint16_t key_tag() const { return load(key_tag_); }
    uint8_t depth_code() const { return load(depth_code_); }
    uint8_t gen_bound() const { return load(gen_bound_); }
    int depth() const { return int(depth_code()) - 7; }
    BoundKind bound() const { return BoundKind(gen_bound() & 3); }
    bool is_pv() const { return (gen_bound() & 4) != 0; }
    Move move() const { return Move(load(move_)); }
    Value value() const { return load(value_); }
    Value eval() const { return load(eval_); }

    // Writes a result under the replacement rule. value is already in stored
    // form (value_to_table); value and eval fit in 16 bits.
    void store(Key key, Value value, bool pv, BoundKind bound, int depth, Move move, Value eval);

    template <typename T>
    static T load(const T& field) {
        return std::atomic_ref<T>(const_cast<T&>(field)).load(std::memory_order_relaxed);
    }
    template <typename T>
    static void put(T& field, T v) {
        std::atomic_ref<T>(field).store(v, std::memory_order_relaxed);
    }
};
static_assert(sizeof(TTSlot) == 10);

struct alignas(32) TTCluster {
    TTSlot slot[3];
    char padding[2];
};
static_assert(sizeof(TTCluster) == 32);

class TranspositionTable {
public:
    TranspositionTable() = default;
    ~TranspositionTable();
    TranspositionTable(const TranspositionTable&) = delete;
    TranspositionTable& operator=(const TranspositionTable&) = delete;

    struct ProbeResult {
        TTSlot* slot;
        bool found;
    };

    // The slot of the key (found), or the slot to overwrite. Refreshes the
    // generation of a found or empty slot.
    ProbeResult probe(Key key) const;
    void prefetch(Key key) const { __builtin_prefetch(cluster_of(key)); }

    void new_search() { generation_ = uint8_t(generation_ + 8); }
    uint8_t generation() const { return generation_; }

    // Zeroes the table with clear_threads short-lived threads, each taking
    // one slice, and joins them before returning.
    void clear(size_t clear_threads);
    void clear_slice(size_t idx, size_t clear_threads);

    // Reallocates for mb megabytes and clears; ends the process with the
    // allocation message when the block cannot be had. Only while every
    // search thread is idle.
    void resize(size_t mb, size_t clear_threads);

    // Share of current-generation slots among the first 1000 clusters.
    int fill_permille() const;

    uint64_t cluster_count() const { return cluster_count_; }
    TTCluster* cluster_of(Key key) const {
        return &clusters_[uint64_t((unsigned __int128)key * cluster_count_ >> 64)];
    }

private:
    uint64_t cluster_count_ = 0;
    TTCluster* clusters_ = nullptr;
    // Written only by the main search thread before the workers wake.
    uint8_t generation_ = 0;
};

extern TranspositionTable transposition_table;

// Writes "Failed to allocate <mb>MB for transposition table." and ends the
// process with status 1.
[[noreturn]] void report_hash_alloc_failure(size_t mb);

// Mate and tablebase values count from the current ply in the search and from
// the stored position in the table.
constexpr Value value_to_table(Value v, int ply) {
    return v > DECISIVE_LIMIT ? v + ply : v < -DECISIVE_LIMIT ? v - ply : v;
}

// A mate that lies beyond what the fifty-move counter still allows is
// reported as a plain tablebase-band win (or loss) without its distance.
constexpr Value value_from_table(Value v, int ply, int rule50) {
    if (v == NO_SCORE) return NO_SCORE;
    if (v > DECISIVE_LIMIT) {
        if (v > TB_WIN_SCORE && 99 - rule50 < MATE_SCORE - v) return TB_WIN_SCORE;
        return v - ply;
    }
    if (v < -DECISIVE_LIMIT) {
        if (v < -TB_WIN_SCORE && v + MATE_SCORE > 99 - rule50) return -TB_WIN_SCORE;
        return v + ply;
    }
    return v;
}

}  // namespace Tavrek
