// The experience store: for each position met in earlier searches, the chain
// of its stored moves, best first. It is filled from an experience file by a
// loader thread of its own, read by the node searches, the experience book
// and the listings, grown by the learning update after each search, and
// written back to its file incrementally (the entries learned since the last
// save are appended) or in full (the file is rewritten from the store).
//
// Threads: a store is read without a lock; every reader first waits for a
// running load, and it is written (learning, loading) only while nobody reads
// it. The loading flags are guarded by the store's mutex.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <sparsehash/dense_hash_map>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "learning/experience_entry.h"
#include "platform/locked_file.h"

namespace Tavrek::Experience {

// Keys are Zobrist keys, random already: the map hashes them as they stand.
struct KeyHash {
    size_t operator()(Key k) const { return size_t(k); }
};

// Only entries deeper than this are written to a file; shallower ones stay in
// memory.
constexpr int32_t MAX_UNWRITTEN_DEPTH = 3;

// A file that a tool loads and then rewrites in full, held under its
// exclusive lock from before the read to after the rewrite, so that no record
// another engine appends in between is lost to the rewrite. A missing file is
// created empty to be held (another engine could otherwise create and fill it
// in between) and removed again if it is still empty when released.
class HeldFile {
public:
    // Holds the file the path names; when it can be neither opened nor
    // created, holds nothing and the store's plain load and save are used.
    explicit HeldFile(const std::string& path);
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    bool is_held() const { return file_.is_open(); }
    // Missing before this object created it.
    bool created() const { return created_; }
    // The size found at the start: 0 for a created or empty file, -1 when
    // nothing is held and the path names no regular file.
    int64_t initial_size() const { return initial_size_; }
    LockedFile& file() { return file_; }

private:
    std::string path_;
    LockedFile file_;
    bool created_ = false;
    int64_t initial_size_ = -1;
};

class ExperienceData {
    // What a file read found.
    struct FileRecords {
        int32_t version = 0;
        uint64_t records = 0;
        uint64_t duplicates = 0;
    };
    // The records of a file, read and not linked yet.
    struct RecordBlock {
        std::unique_ptr<ExperienceEntry[]> entries;
        uint64_t read = 0;  // entries filled
    };

public:
    ExperienceData();
    // Stops a running load and waits for it; does not save (owners call
    // save_pending first).
    ~ExperienceData();
    ExperienceData(const ExperienceData&) = delete;
    ExperienceData& operator=(const ExperienceData&) = delete;

    // Starts loading the file on a loader thread of its own, after a running
    // load has ended. With wait, returns whether the load succeeded; without,
    // returns true at once. The name is printed as given and opened through
    // resolve_engine_path. A version-1 file is rewritten as version 2 after
    // loading unless may_rewrite is false; with "Experience Readonly" on, or
    // when that rewrite fails, the next save into the file rewrites it.
    bool load(const std::string& file_name, bool wait, bool may_rewrite = true);
    // Returns once no load runs: whether the last load succeeded.
    bool wait_for_load();

    // Links an entry (whose next is none) into its key's chain, in rank
    // order behind every entry it does not outrank. False when the chain
    // already held the move: the entry was merged into that one and stays
    // out of the map.
    bool link_entry(ExperienceEntry* entry);

    // Incremental save (the pending entries are appended) or full rewrite of
    // the file, with the old file kept as name + ".bak" when a backup can be
    // made. Without no_wait it first waits for a running load. True when it
    // wrote what it had to; a failed save keeps every pending entry pending.
    // Nothing is ever appended to a version-1 file: one that this store
    // loaded and has not rewritten yet is rewritten by an incremental save as
    // well. A rewrite of the store's own file starts from what the file holds
    // under the lock (other engines and the tools may have saved into it
    // since it was loaded), adds what is pending, and leaves the store
    // holding what it wrote.
    bool save(const std::string& file_name, bool full, bool no_wait);

    // load (waiting) and the full save, for a file held from one to the other:
    // the load reads through the hold and never rewrites a version-1 file,
    // since the full save that follows writes version 2 anyway. A held file
    // that was created reads as missing. Without a hold they are the plain
    // load and save.
    bool load_held(HeldFile& held, const std::string& file_name);
    bool save_held(HeldFile& held, const std::string& file_name);

    // A file read for the store ahead of taking it in: a merge reads the
    // other files before it holds its target, so that it never waits for one
    // file's lock while holding another's.
    class ReadAhead {
        friend class ExperienceData;
        std::string name;
        std::vector<std::string> lines;  // what the read printed, kept for its place
        FileRecords found;
        RecordBlock block;
        bool complete = false;  // every record read
    };
    // Reads the file as load (waiting, never rewriting) reads it, on the
    // calling thread, and keeps the lines it prints; nothing is linked yet.
    ReadAhead read_ahead(const std::string& file_name);
    // Takes in a file read ahead as its load would have at this point: prints
    // the kept lines, links the records (those read before a failure too) and
    // prints the statistics line. Returns what that load would have returned.
    bool take_read_ahead(ReadAhead& file);

    // A result of the learning update: linked now, and pending until a save
    // writes it. One merged into a pending entry is written by that entry's
    // record, not by its own; one merged into an entry the file holds is
    // written as a record of its own, so that the file reloads to the counts
    // the store shows. Results of depth 3 or less are never written, so they
    // add to no count: one of a move new to its position stays in memory
    // only, one of a move the position has changes nothing, and a deeper
    // result of a move known only from such a shallow one replaces its
    // figures instead of adding to them.
    enum class Source { PrincipalVariation, MultiPV };
    void add_learned(const ExperienceEntry& entry, Source source);

    // The head of the key's chain, or none.
    const ExperienceEntry* find(Key key) const {
        if (entries.empty() || is_reserved_key(key)) return nullptr;
        const auto it = entries.find(key);
        return it == entries.end() ? nullptr : it->second;
    }

    const std::string& file_name() const { return file_name_; }
    size_t position_count() const { return entries.size(); }
    bool has_pending();

    // Every chain head, in the map's order.
    template <typename Visit>
    void for_each_chain(Visit&& visit) const {
        for (const auto& [key, head] : entries) visit(key, static_cast<const ExperienceEntry*>(head));
    }

private:
    using EntryList = std::vector<std::unique_ptr<ExperienceEntry>>;
    struct PendingEntry {
        std::unique_ptr<ExperienceEntry> entry;
        // Written by no record of its own: merged into a pending entry, whose
        // record carries its count, or a shallow result that changed nothing.
        bool no_record = false;
    };
    using PendingList = std::vector<PendingEntry>;

    // link_entry's work: the entry that took n's counts, or none when n was
    // linked as an entry of its own.
    ExperienceEntry* link_or_merge(ExperienceEntry* n);
    // The entry of the key's chain that holds the move, or none.
    ExperienceEntry* chain_entry(Key key, uint32_t move) const;

    // Reads the records of an open file into a block of their own and links
    // them; prints the line of a file that is not valid or cannot be read,
    // and with announce the import of a version-1 file.
    bool read_records(LockedFile& file, const std::string& name, bool announce, FileRecords& found);
    // read_records in its two steps: the reading, which leaves the records
    // read so far in the block when it fails, and the linking of those.
    bool read_block(LockedFile& file, const std::string& name, bool announce, FileRecords& found,
                    RecordBlock& block);
    void link_block(RecordBlock& block, FileRecords& found);
    void print_statistics(const std::string& name, const FileRecords& found, bool map_was_empty,
                          size_t keys_before) const;

    // What a load does with a version-1 file: nothing (it is only read, or
    // a full save follows anyway), rewrite it now, or leave that to the next
    // save ("Experience Readonly" is on).
    enum class Upgrade { Never, Now, AtNextSave };

    // What a rewrite writes: the store as it stands, when it read the file
    // under the lock held now (a load that rewrites, the tools' hold); or the
    // file as it is now with what is pending added, when the file may have
    // changed since the store read it.
    enum class Basis { Store, FileAndPending };

    bool start_load(const std::string& file_name, bool wait, Upgrade upgrade, HeldFile* held);
    void run_loader(std::string file_name, Upgrade upgrade, HeldFile* held);
    bool read_file(const std::string& file_name, Upgrade upgrade, HeldFile* held);
    bool save_locked(LockedFile& file, const std::string& file_name, const std::string& path, bool full,
                     Basis basis);
    bool append_pending(LockedFile& file, const std::string& file_name, const std::string& path);
    bool rewrite_file(LockedFile& file, const std::string& file_name, const std::string& path, Basis basis);
    // The full rewrite of a version-1 file, whatever the store holds; when it
    // fails the next save tries again.
    bool upgrade_file(LockedFile& file, const std::string& file_name, const std::string& path, Basis basis);
    // Fills an empty store with the file's records and copies of what this
    // store would append, and of its shallow entries that the file lacks.
    bool read_file_and_pending(LockedFile& file, const std::string& file_name, ExperienceData& fresh);
    // Takes over the entries of a store built by read_file_and_pending once
    // its content is written; the pending entries it copied are dropped.
    void adopt(ExperienceData& fresh);
    void pending_saved();

    std::string file_name_;
    // The path of a version-1 file this store loaded and has not rewritten
    // as version 2 yet; empty when there is none. Written by the loader and
    // by saves, which wait for it.
    std::string upgrade_owed;
    std::vector<std::unique_ptr<ExperienceEntry[]>> entry_blocks;  // one per loaded file
    PendingList pending_pv;                                        // under load_mutex
    PendingList pending_multipv;                                   // under load_mutex
    // The pending entries that stand in a chain (not merged into another).
    std::unordered_set<const ExperienceEntry*> pending_in_chains;  // under load_mutex
    // Learned entries of depth 3 or less that stand in a chain: no file
    // holds them, and nothing written takes their counts.
    std::unordered_set<const ExperienceEntry*> memory_only;  // under load_mutex
    EntryList owned_entries;                                 // learned and saved
    google::dense_hash_map<Key, ExperienceEntry*, KeyHash> entries;

    bool loading = false;  // under load_mutex
    bool loaded = false;   // under load_mutex
    std::atomic<bool> abort_loading{false};
    // Joined by the next load and by the destructor, so no loader outlives
    // its store.
    std::thread loader_thread;  // under load_mutex
    std::condition_variable load_done;
    std::mutex load_mutex;
};

// The store of the running engine; none while "Experience Enabled" is off.
extern std::unique_ptr<ExperienceData> experience_store;
// "Experience Enabled", as Experience::init last applied it. Read by the node
// searches and the experience book.
extern bool experience_enabled;
// What the store needs of the shell, which sets both at start-up: whether
// "Experience Readonly" is on now (unset: off), and the path a file name
// stands for (unset: the name itself).
extern bool (*readonly_option)();
extern std::string (*resolve_file_name)(const std::string& name);

inline std::string resolved_path(const std::string& name) {
    return resolve_file_name ? resolve_file_name(name) : name;
}

inline const ExperienceEntry* find_entries(Key key) {
    const ExperienceData* store = experience_store.get();
    return store ? store->find(key) : nullptr;
}

// Appends the entries learned since the last save to the store's own file,
// unless "Experience Readonly" is on.
void save_pending();

// Returns once the store, if there is one, has no load running.
void wait_for_store_load();

// Applies "Experience Enabled" and "Experience File": keeps a store that has
// loaded that file, else saves and drops the old store and starts loading the
// file into a new one; disabled, saves and drops the store.
void init(bool enabled, const std::string& file_name);

// Shut-down: drops the store (after save_pending).
void destroy_store();

}  // namespace Tavrek::Experience
