// The pool of search threads: creation and resizing, the start of a search,
// the choice of the thread whose move is played, and the resets between
// searches and games.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "board/position.h"
#include "search/limits.h"
#include "search/thread.h"

namespace Tavrek {

class WorkerPool {
public:
    WorkerPool() = default;
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Replaces every thread by n new ones (n = 0 only destroys), clears the
    // histories, resizes the transposition table to hash_mb and rebuilds
    // reduction_table. Only from the command thread.
    void resize(size_t n, size_t hash_mb);

    // Stores the limits and settings, builds the root list, gives every thread
    // its copy of the root and wakes the MainThread; returns at once. Takes
    // over `states` when it is not null (the caller is left with none).
    void start_search(Position& pos, std::unique_ptr<StateList>& states, const SearchLimits& limits,
                      const SearchSettings& settings, bool ponder_mode);

    // The thread whose first root candidate is played.
    Thread* pick_best_thread() const;

    MainThread* main() const { return static_cast<MainThread*>(threads.front()); }
    size_t size() const { return threads.size(); }
    bool empty() const { return threads.empty(); }
    Thread* operator[](size_t i) const { return threads[i]; }
    std::vector<Thread*>::const_iterator begin() const { return threads.begin(); }
    std::vector<Thread*>::const_iterator end() const { return threads.end(); }

    uint64_t nodes_searched() const;
    uint64_t tb_hits() const;

    std::atomic<bool> stop{false};            // polled at every node; written by exchange
    std::atomic<bool> increase_depth{true};   // false: the next iteration searches again
    std::unique_ptr<StateList> setup_states;  // taken over at the last search start that brought one
    // Set with `stop` by "stop" and "quit" only (and when no input is left):
    // an infinite search that its own limit has ended still waits for this
    // before "bestmove".
    std::atomic<bool> stop_requested{false};

    std::vector<Thread*> threads;  // owned; element 0 is the MainThread

private:
    void delete_threads();
};

extern WorkerPool worker_pool;

// Late-move reduction bases, entry i = trunc((20.37 + 0.5 ln threads) ln i),
// entry 0 = 0. Rebuilt by WorkerPool::resize. // [depth or move count]
extern int32_t reduction_table[256];
void build_reduction_table(size_t thread_count);

// Start values of every thread's tables and of the MainThread's carried-over
// results. Only while every thread is idle.
void clear_search_histories();

// "ucinewgame", "Clear Hash", "bench" and start-up: waits for the MainThread,
// then clears the node budget, the table and the histories and hands the
// new game to the tablebases and the experience store.
void new_game_reset(const std::string& syzygy_path);

}  // namespace Tavrek
