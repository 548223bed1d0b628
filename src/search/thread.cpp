// Search threads: creation with their own stacks and the park/search handshake.
#include "search/thread.h"

#include <cstring>
#include <new>

#include "platform/fatal.h"
#include "platform/large_pages.h"
#include "platform/numa.h"

namespace Tavrek {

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

// A page block starts on a page boundary, which meets the records' alignment.
static_assert(alignof(Thread) <= 4096 && alignof(MainThread) <= 4096);

void* Thread::operator new(std::size_t size, std::align_val_t) {
    void* record = alloc_page_block(size);
    if (!record) throw std::bad_alloc();
    return record;
}

void Thread::operator delete(void* record, std::size_t size, std::align_val_t) noexcept {
    // A virtual destructor passes the size of the record's own class.
    free_page_block(record, size);
}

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

}  // namespace Tavrek
