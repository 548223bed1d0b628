// Saves that are cut short and saves of two processes at once. A child
// process saves batches of entries into a file without pause and reports each
// batch it saved; it is killed with SIGKILL at a random moment. The file must
// then be an experience file that holds every batch the child reported, and
// nothing that any batch did not hold.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <map>
#include <random>
#include <set>
#include <unordered_map>

#include "learning/experience_fixture.h"

namespace Tavrek::Test {
namespace {

using Experience::ExperienceData;

// Records per batch: appends of many pages, as a save whose write can stop
// between two pages; full saves of small files, as each one writes them all.
constexpr uint32_t APPEND_BATCH = 2000;
constexpr uint32_t REWRITE_BATCH = 50;

#ifdef VARKON_SANITIZED
constexpr int KILLS_PER_MODE = 30;
#else
constexpr int KILLS_PER_MODE = 120;
#endif

uint64_t mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

Record batch_record(uint32_t batch, uint32_t i) {
    return {mix(uint64_t(batch) << 20 | i), (batch * 7 + i) & 0xFFFF, int32_t(batch) - int32_t(i),
            int32_t(4 + i % 60), 1};
}

// The fields a save must keep; a full save may raise the count of a batch
// that was saved twice (once before a kill, once after).
auto identity(const Record& r) { return std::make_tuple(r.key, r.move, r.value, r.depth); }

// Saves batches first, first + 1, ... until killed, writing each number to
// ack_fd once its save has succeeded.
[[noreturn]] void save_batches(const std::string& path, uint32_t batch_size, uint32_t first, uint32_t last,
                               bool full, int ack_fd) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    ExperienceData store;
    if (full && !store.load(path, true)) _exit(2);
    for (uint32_t b = first; b < last; ++b) {
        for (uint32_t i = 0; i < batch_size; ++i)
            store.add_learned(make_entry(batch_record(b, i)), ExperienceData::Source::PrincipalVariation);
        if (!store.save(path, full, true)) _exit(3);
        if (write(ack_fd, &b, sizeof b) != sizeof b) _exit(4);
    }
    _exit(0);
}

struct FileCheck {
    bool valid = false;
    std::map<uint32_t, std::set<uint32_t>> batches;  // batch -> records of it present
    size_t zero_keys = 0;                            // records of an append cut short
    size_t strangers = 0;                            // records no batch holds

    size_t present(uint32_t batch) const {
        const auto it = batches.find(batch);
        return it == batches.end() ? 0 : it->second.size();
    }
};

// The batch and index of every record of batches [0, limit), by key.
class BatchIndex {
public:
    explicit BatchIndex(uint32_t batch_size) : batch_size_(batch_size) {}

    const std::pair<uint32_t, uint32_t>* find(Key key, uint32_t limit) {
        for (; known_ < limit; ++known_)
            for (uint32_t i = 0; i < batch_size_; ++i) where_[batch_record(known_, i).key] = {known_, i};
        const auto it = where_.find(key);
        return it == where_.end() || it->second.first >= limit ? nullptr : &it->second;
    }

private:
    uint32_t batch_size_;
    std::unordered_map<Key, std::pair<uint32_t, uint32_t>> where_;
    uint32_t known_ = 0;
};

// Checks a file that was started for batches [first, limit).
FileCheck check_file(const std::string& bytes, uint32_t first, uint32_t limit, BatchIndex& index) {
    FileCheck c;
    const size_t sig = Experience::experience_signature.size();
    c.valid = bytes.size() >= sig && bytes.compare(0, sig, Experience::experience_signature) == 0 &&
              (bytes.size() - sig) % 24 == 0;
    if (!c.valid) return c;
    for (const Record& r : v2_records(bytes)) {
        if (r.key == 0) {
            ++c.zero_keys;
            continue;
        }
        const auto* at = index.find(r.key, limit);
        if (!at || at->first < first || identity(batch_record(at->first, at->second)) != identity(r)) {
            ++c.strangers;
            continue;
        }
        c.batches[at->first].insert(at->second);
    }
    return c;
}

class ExperienceCrash : public ExperienceFileTest {
protected:
    void run_kills(bool full) {
        std::mt19937 rng(full ? 2 : 1);
        std::uniform_int_distribution<int> delay_us(0, full ? 4000 : 2000);
        const uint32_t batch_size = full ? REWRITE_BATCH : APPEND_BATCH;
        BatchIndex index(batch_size);
        uint32_t next = 0;     // the first batch not yet reported
        uint32_t first = 0;    // the first batch of the current file
        size_t cut_short = 0;  // kills that left records of an unfinished append
        std::string name;
        for (int kill_no = 0; kill_no < KILLS_PER_MODE; ++kill_no) {
            // A new file now and then keeps the files, and each full save, small.
            if (kill_no % 8 == 0) {
                name = std::to_string(kill_no) + ".exp";
                write_bytes(name, std::string(Experience::experience_signature));
                first = next;
            }
            int ack[2];
            ASSERT_EQ(pipe(ack), 0);
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                close(ack[0]);
                save_batches(path(name), batch_size, next, next + 1000, full, ack[1]);
            }
            close(ack[1]);
            // Once a save has been reported the next one is under way: the
            // kill lands somewhere in it or in the one after.
            uint32_t b;
            const bool reported = read(ack[0], &b, sizeof b) == sizeof b;
            if (reported) next = b + 1;
            const timespec pause{0, long(delay_us(rng)) * 1000};
            nanosleep(&pause, nullptr);
            kill(child, SIGKILL);
            int status = 0;
            waitpid(child, &status, 0);
            ASSERT_TRUE(reported && WIFSIGNALED(status)) << "the child ended by itself, status " << status;
            while (read(ack[0], &b, sizeof b) == sizeof b) next = b + 1;
            close(ack[0]);

            SCOPED_TRACE("kill " + std::to_string(kill_no) + ", batches reported " + std::to_string(next));
            const FileCheck c = check_file(read_bytes(name), first, next + 1, index);
            ASSERT_TRUE(c.valid);
            ASSERT_EQ(c.strangers, 0u);
            for (uint32_t saved = first; saved < next; ++saved)
                ASSERT_EQ(c.present(saved), batch_size) << "batch " << saved << " was reported saved";
            if (full) {
                ASSERT_EQ(c.zero_keys, 0u);
            }
            if (c.zero_keys || (c.present(next) > 0 && c.present(next) < batch_size)) ++cut_short;

            ExperienceData store;
            bool ok = false;
            load(store, name, &ok);
            ASSERT_TRUE(ok) << "the file must load after every kill";
        }
        RecordProperty("batches_saved", int(next));
        RecordProperty("kills_during_an_append", int(cut_short));
        EXPECT_GT(next, 0u) << "the children never finished a save";
    }
};

TEST_F(ExperienceCrash, KilledDuringIncrementalSaves) { run_kills(false); }

TEST_F(ExperienceCrash, KilledDuringFullSaves) { run_kills(true); }

// Two processes append to one file at the same time, each its own batches.
TEST_F(ExperienceCrash, TwoProcessesSavingIntoOneFileKeepBothAndInterleaveNothing) {
    constexpr uint32_t BATCHES = 150;
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            const int null = open("/dev/null", O_WRONLY);
            save_batches(path("two.exp"), REWRITE_BATCH, uint32_t(c) * BATCHES, uint32_t(c + 1) * BATCHES,
                         false, null);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    const std::string bytes = read_bytes("two.exp");
    BatchIndex index(REWRITE_BATCH);
    const FileCheck c = check_file(bytes, 0, 2 * BATCHES, index);
    ASSERT_TRUE(c.valid);
    EXPECT_EQ(c.strangers, 0u);
    EXPECT_EQ(c.zero_keys, 0u);
    EXPECT_EQ(bytes.size(), 26u + 24u * 2 * BATCHES * REWRITE_BATCH) << "every record once";
    for (uint32_t b = 0; b < 2 * BATCHES; ++b) EXPECT_EQ(c.present(b), REWRITE_BATCH) << "batch " << b;
}

}  // namespace
}  // namespace Tavrek::Test
