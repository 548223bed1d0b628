// The search threads: a Thread per search thread, the MainThread among them.
//
//   thread.cpp          the records, their native threads and the park/search handshake
//   thread_search.cpp   Thread::search: iterative deepening, aspiration, MultiPV
//   main_thread.cpp     MainThread::search (perft, time plan, books, voting,
//                       "bestmove") and MainThread::poll_limits
// The pool that owns them is in worker_pool.h.
#pragma once

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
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

    // Each record (about 9 MB, nearly all of it history tables) lives in
    // pages of its own that go back to the system when the record is
    // deleted, so lowering "Threads" frees the memory for the table a user
    // asks for next. Throws std::bad_alloc when no pages can be had.
    static void* operator new(std::size_t size, std::align_val_t align);
    static void operator delete(void* record, std::size_t size, std::align_val_t align) noexcept;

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

}  // namespace Tavrek
