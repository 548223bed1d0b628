// The search threads and the pool that owns them.
//
// Defined in thread.cpp (search core): the thread records, their native
// threads and park/search handshake, WorkerPool::resize, clear_search_histories,
// new_game_reset and reduction_table.
//
// Defined by the search control (iterative.cpp, main_thread.cpp,
// time_manager.cpp and their neighbours), declared here so that the whole
// record is in one place:
//   Thread::search             iterative deepening, aspiration, MultiPV
//   MainThread::search         perft, time plan, books, voting, "bestmove"
//   MainThread::poll_limits    called by the node searches
//   WorkerPool::start_search   root list, per-thread copies, wake-up
//   WorkerPool::pick_best_thread
#pragma once

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "board/position.h"
#include "nnue/evaluate.h"
#include "search/history.h"
#include "search/limits.h"
#include "search/root_candidate.h"

namespace Tavrek {

// Stack of every search thread: the node searches recurse up to 246 plies,
// each ply holding a state record with its accumulator and a move list.
constexpr size_t SEARCH_THREAD_STACK_BYTES = size_t(8) << 20;

class alignas(64) Thread : public PositionOwner {
public:
    // Starts the native thread and returns once it has parked.
    // bind_numa: bind the new thread to a NUMA node by idx (more than 8 threads).
    Thread(size_t idx, bool bind_numa);
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // The search operation: iterative deepening over this thread's root.
    virtual void search();

    // Sets searching and wakes the thread; one call, one run of search().
    void begin_search();
    // Returns once the thread has parked.
    void wait_until_idle();
    // Whether the thread is running (or about to run) a search; does not block.
    bool is_searching();

    // Body of the native thread: park until woken, search, repeat until exit.
    void worker_loop();

    pthread_t native_handle() const { return native_; }

    size_t idx;
    size_t pv_idx = 0;   // root move of the current PV line
    size_t pv_last = 0;  // end of the group of root moves with one tablebase rank

    // `nodes` comes from PositionOwner: make_move counts it.
    std::atomic<uint64_t> tb_hits{0};
    std::atomic<uint64_t> best_move_changes{0};

    int32_t sel_depth = 0;
    int32_t nmp_min_ply = 0;  // null-move verification limit; 0 = none
    int32_t root_depth = 0;
    int32_t completed_depth = 0;
    int32_t root_delta = 1;  // beta - alpha of the current root search

    // best_value, root_material_balance, optimism[2] and rating_bonus[2]: the
    // fields of this thread that its static values depend on.
    Eval::EvalContext eval_ctx;

    Position root_pos;
    PositionState root_state;
    RootCandidates root_moves;

    HistoryTables history;

private:
    std::mutex mutex_;
    std::condition_variable condition_;
    bool exit_ = false;      // under mutex_
    bool searching_ = true;  // under mutex_; true until the thread first parks
    bool bind_numa_;
    pthread_t native_{};
};

class MainThread final : public Thread {
public:
    using Thread::Thread;

    // Perft, time plan, book and experience moves, the search itself,
    // voting and "bestmove".
    void search() override;

    // Sets WorkerPool::stop when a limit is reached; called by the node
    // searches whenever calls_count has counted down to 0.
    void poll_limits();

    // The experience book: a stored move for the root, chosen by quality
    // among the deep enough ones, with one "info" line per candidate; none
    // when nothing qualifies. Before the other threads are woken.
    Move pick_experience_book_move(Position& pos);
    // The learning update after the search, with every other thread idle:
    // the played thread's result and the other threads' moves go to the
    // experience store, and learning pauses once the game is decided.
    void record_experience(Thread& best);

    double previous_time_reduction = 1.0;
    Value best_previous_score = INFINITE_SCORE;
    Value best_previous_average_score = INFINITE_SCORE;
    Value iter_value[4] = {0, 0, 0, 0};
    int32_t calls_count = 0;
    bool stop_on_ponderhit = false;
    std::atomic<bool> ponder{false};  // written only by exchange
};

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

    std::vector<Thread*> threads;  // owned; element 0 is the MainThread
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
