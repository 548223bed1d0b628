// Transposition table: probe, replacement, aging, allocation and clearing.
#include "search/tt.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/fatal.h"
#include "platform/large_pages.h"
#include "platform/numa.h"

namespace Tavrek {

TranspositionTable transposition_table;

void TTSlot::store(Key key, Value value, bool pv, BoundKind bound, int depth, Move move, Value eval) {
    const uint16_t k16 = uint16_t(key);
    const uint16_t tag = key_tag();
    if (move != MOVE_NONE || tag != k16) put(move_, uint16_t(move));

    // A shallower non-exact result of the same position keeps the deeper one.
    if (bound != BOUND_EXACT && tag == k16 && depth + 7 + 2 * int(pv) < int(depth_code()) - 3) return;

    put(key_tag_, k16);
    // Extensions can carry a node past depth 248, whose code would wrap the
    // 8-bit field into a shallow (or empty) slot.
    put(depth_code_, uint8_t(std::clamp(depth, -6, 248) + 7));
    put(gen_bound_, uint8_t(transposition_table.generation() | (uint8_t(pv) << 2) | uint8_t(bound)));
    put(value_, int16_t(value));
    put(eval_, int16_t(eval));
}

TranspositionTable::ProbeResult TranspositionTable::probe(Key key) const {
    TTSlot* const slots = cluster_of(key)->slot;
    const uint16_t k16 = uint16_t(key);

    for (int i = 0; i < 3; ++i) {
        TTSlot& s = slots[i];
        const uint8_t code = s.depth_code();
        if (s.key_tag() == k16 || code == 0) {
            TTSlot::put(s.gen_bound_, uint8_t((s.gen_bound() & 7) | generation_));
            return {&s, code != 0};
        }
    }

    // Worth = depth less relative age; 263 = 256 + 7 keeps the low three
    // bits of gen_bound from borrowing into the age.
    TTSlot* replace = &slots[0];
    auto worth = [this](const TTSlot& s) {
        return int(s.depth_code()) - ((263 + int(generation_) - int(s.gen_bound())) & 0xF8);
    };
    for (int i = 1; i < 3; ++i)
        if (worth(slots[i]) < worth(*replace)) replace = &slots[i];
    return {replace, false};
}

int TranspositionTable::fill_permille() const {
    int count = 0;
    const uint64_t sample = cluster_count_ < 1000 ? cluster_count_ : 1000;
    for (uint64_t c = 0; c < sample; ++c)
        for (const TTSlot& s : clusters_[c].slot)
            count += s.depth_code() != 0 && (s.gen_bound() & 0xF8) == generation_;
    return count / 3;
}

void TranspositionTable::clear_slice(size_t idx, size_t clear_threads) {
    const uint64_t stride = cluster_count_ / clear_threads;
    const uint64_t start = stride * idx;
    const uint64_t count = idx == clear_threads - 1 ? cluster_count_ - start : stride;
    std::memset(static_cast<void*>(clusters_ + start), 0, count * sizeof(TTCluster));
}

void TranspositionTable::clear(size_t clear_threads) {
    if (!clusters_) return;
    if (clear_threads == 0) clear_threads = 1;
    std::vector<std::thread> workers;
    workers.reserve(clear_threads);
    for (size_t idx = 0; idx < clear_threads; ++idx) {
        try {
            workers.emplace_back([this, idx, clear_threads] {
                if (clear_threads > 8) bind_thread_to_numa_node(idx);
                clear_slice(idx, clear_threads);
            });
        } catch (const std::system_error&) {
            // The slice of a thread that cannot be started is cleared here.
            clear_slice(idx, clear_threads);
        }
    }
    for (std::thread& t : workers) t.join();
}

void report_hash_alloc_failure(size_t mb) {
    fatal_exit("Failed to allocate " + std::to_string(mb) + "MB for transposition table.");
}

void TranspositionTable::resize(size_t mb, size_t clear_threads) {
    free_large_pages(clusters_);
    clusters_ = nullptr;
    cluster_count_ = 0;

    // The block is refused in advance when the machine could not hold it:
    // under overcommit a too-large mapping would only fail while clearing.
    const uint64_t bytes = uint64_t(mb) << 20;
    void* p = alloc_large_pages(bytes);
    if (!p) report_hash_alloc_failure(mb);
    clusters_ = static_cast<TTCluster*>(p);
    cluster_count_ = bytes / sizeof(TTCluster);
    clear(clear_threads);
}

TranspositionTable::~TranspositionTable() { free_large_pages(clusters_); }

}  // namespace Tavrek
