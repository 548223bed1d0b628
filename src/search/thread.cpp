// Search threads: creation with their own stacks, the park/search handshake,
// the pool's resize and the resets between searches and games.
#include "search/thread.h"

#include <cmath>
#include <cstring>
#include <new>

#include "platform/fatal.h"
#include "platform/numa.h"
#include "search/hooks.h"
#include "search/time_manager.h"
#include "search/tt.h"

namespace Tavrek {

WorkerPool worker_pool;
int32_t reduction_table[256];

namespace {

// What a new native thread runs: one member operation on one thread record.
struct NativeStart {
    Thread* thread;
    void (Thread::*operation)();
};

extern "C" void* native_thread_entry(void* arg) {
    NativeStart* start = static_cast<NativeStart*>(arg);
    Thread* t = start->thread;
    void (Thread::*op)() = start->operation;
    delete start;
    (t->*op)();
    return nullptr;
}

}  // namespace

Thread::Thread(size_t index, bool bind_numa) : idx(index), bind_numa_(bind_numa) {
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0)
        fatal_exit("Failed to create search thread " + std::to_string(idx) + ".");
    pthread_attr_setstacksize(&attr, SEARCH_THREAD_STACK_BYTES);

    NativeStart* start = new (std::nothrow) NativeStart{this, &Thread::worker_loop};
    if (!start) fatal_exit("Failed to allocate memory for search thread " + std::to_string(idx) + ".");
    const int rc = pthread_create(&native_, &attr, native_thread_entry, start);
    pthread_attr_destroy(&attr);
    // Without its native thread the record would never park, and every later
    // wait for it would hang.
    if (rc != 0)
        fatal_exit("Failed to create search thread " + std::to_string(idx) + ": " + std::strerror(rc));

    wait_until_idle();
}

Thread::~Thread() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        exit_ = true;
        searching_ = true;
    }
    condition_.notify_one();
    pthread_join(native_, nullptr);
}

void Thread::begin_search() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        searching_ = true;
    }
    condition_.notify_one();
}

void Thread::wait_until_idle() {
    std::unique_lock<std::mutex> lock(mutex_);
    condition_.wait(lock, [this] { return !searching_; });
}

bool Thread::is_searching() {
    std::lock_guard<std::mutex> lock(mutex_);
    return searching_;
}

void Thread::worker_loop() {
    if (bind_numa_) bind_thread_to_numa_node(idx);
    for (;;) {
        std::unique_lock<std::mutex> lock(mutex_);
        searching_ = false;
        condition_.notify_one();
        condition_.wait(lock, [this] { return searching_; });
        if (exit_) return;
        lock.unlock();
        search();
    }
}

WorkerPool::~WorkerPool() {
    // The threads are normally gone after resize(0) at the end of main; a
    // pool destroyed with threads still parked joins them here.
    while (!threads.empty()) {
        delete threads.back();
        threads.pop_back();
    }
}

void WorkerPool::resize(size_t n, size_t hash_mb) {
    if (!threads.empty()) {
        main()->wait_until_idle();
        while (!threads.empty()) {
            delete threads.back();
            threads.pop_back();
        }
    }
    if (n == 0) return;

    const bool bind_numa = n > 8;
    try {
        threads.reserve(n);
        while (threads.size() < n) {
            const size_t idx = threads.size();
            Thread* t = idx == 0 ? new MainThread(idx, bind_numa) : new Thread(idx, bind_numa);
            t->root_moves.clear();
            t->eval_ctx.rating_bonus[WHITE] = t->eval_ctx.rating_bonus[BLACK] = 0;
            threads.push_back(t);
        }
    } catch (const std::bad_alloc&) {
        fatal_exit("Failed to allocate memory for search thread " + std::to_string(threads.size()) + ".");
    }

    clear_search_histories();
    transposition_table.resize(hash_mb, n);
    build_reduction_table(n);
}

uint64_t WorkerPool::nodes_searched() const {
    uint64_t sum = 0;
    for (const Thread* t : threads) sum += t->nodes.load(std::memory_order_relaxed);
    return sum;
}

uint64_t WorkerPool::tb_hits() const {
    uint64_t sum = 0;
    for (const Thread* t : threads) sum += t->tb_hits.load(std::memory_order_relaxed);
    return sum;
}

void build_reduction_table(size_t thread_count) {
    const double scale = 20.37 + 0.5 * std::log(double(thread_count));
    reduction_table[0] = 0;
    for (int i = 1; i < 256; ++i) reduction_table[i] = int32_t(scale * std::log(double(i)));
}

void clear_search_histories() {
    if (worker_pool.empty()) return;
    for (Thread* t : worker_pool) t->history.clear();
    MainThread* m = worker_pool.main();
    m->calls_count = 0;
    m->best_previous_score = INFINITE_SCORE;
    m->best_previous_average_score = INFINITE_SCORE;
    m->previous_time_reduction = 1.0;
}

void new_game_reset(const std::string& syzygy_path) {
    if (!worker_pool.empty()) worker_pool.main()->wait_until_idle();
    time_manager.available_nodes = 0;
    transposition_table.clear(worker_pool.size());
    clear_search_histories();
    SearchHooks::reload_tablebases(syzygy_path);
    SearchHooks::save_pending_experience();
    SearchHooks::resume_learning();
}

}  // namespace Tavrek
