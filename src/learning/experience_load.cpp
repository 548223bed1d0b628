// Loading an experience file into a store, on a loader thread of its own.
#include <cstdio>
#include <new>
#include <string>
#include <system_error>

#include "learning/experience_reader.h"
#include "learning/experience_store.h"
#include "platform/locked_file.h"
#include "platform/output_lock.h"
#include "platform/terminal.h"

namespace Tavrek::Experience {

namespace {

// snprintf cuts the text to fit the buffer; 1 duplicate among 3 records, 33.333..., comes out as
// "33.33".
std::string fixed2(double x) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", x);
    return text;
}

}  // namespace

// Chooses what becomes of a version-1 file: left alone without may_rewrite, noted for the next
// save while the read-only option is on, otherwise rewritten during the load. Without wait, true
// says only that the loader thread has started.
bool ExperienceData::load(const std::string& file_name, bool wait, bool may_rewrite) {
    // Read on the calling thread: the option table is not for the loader.
    const Upgrade upgrade = !may_rewrite                           ? Upgrade::Never
                            : readonly_option && readonly_option() ? Upgrade::AtNextSave
                                                                   : Upgrade::Now;
    return start_load(file_name, wait, upgrade, nullptr);
}

// Reads through the file the caller already holds. The loader gets a bare pointer to held, so this
// call has to wait for the load to end.
bool ExperienceData::load_held(HeldFile& held, const std::string& file_name) {
    if (!held.is_held()) return load(file_name, true, false);
    return start_load(file_name, true, Upgrade::Never, &held);
}

// Runs one load at a time: a second call sleeps until the first has ended.
bool ExperienceData::start_load(const std::string& file_name, bool wait, Upgrade upgrade, HeldFile* held) {
    std::unique_lock lock(load_mutex);
    load_done.wait(lock, [&] { return !loading; });
    // A thread object must be joined before a new thread is assigned to it, or std::terminate is
    // called. Joining under the mutex cannot deadlock: loading is false, so the loader has left
    // its locked block and takes the mutex no more.
    if (loader_thread.joinable()) loader_thread.join();  // ended already

    file_name_ = file_name;
    loaded = false;
    // Set before the thread exists and under the mutex, so that a wait_for_load right after this
    // call cannot miss the load.
    loading = true;
    try {
        loader_thread = std::thread(&ExperienceData::run_loader, this, file_name, upgrade, held);
    } catch (const std::system_error&) {
        // No loader will ever clear the flag now; left set, it would block every later wait.
        loading = false;
        return false;
    }
    if (!wait) return true;
    load_done.wait(lock, [&] { return !loading; });
    return loaded;
}

bool ExperienceData::wait_for_load() {
    std::unique_lock lock(load_mutex);
    load_done.wait(lock, [&] { return !loading; });
    return loaded;
}

// Takes the name by value, as the thread can outlive the caller's string. The file is read outside
// the mutex; only the result and the end of the load are published under it.
void ExperienceData::run_loader(std::string file_name, Upgrade upgrade, HeldFile* held) {
    const bool result = read_file(file_name, upgrade, held);
    {
        std::lock_guard lock(load_mutex);
        loaded = result;
        loading = false;
    }
    // The destructor joins this thread before the store goes, so notifying
    // after the unlock is safe.
    load_done.notify_all();
}

// Links also after a failed read: the records that came in before the failure enter the store,
// though the result is false.
bool ExperienceData::read_records(LockedFile& file, const std::string& name, bool announce,
                                  FileRecords& found) {
    RecordBlock block;
    const bool read = read_block(file, name, announce, found, block);
    link_block(block, found);
    return read;
}

// Fills the block and leaves the map alone, which is what lets read_ahead do this part early.
// block.read ends as the number of whole entries read, also after a failure or an abort.
bool ExperienceData::read_block(LockedFile& file, const std::string& name, bool announce, FileRecords& found,
                                RecordBlock& block) {
    const int64_t size = file.size();
    FileReader in(file);
    V2::ExperienceReader v2;
    V1::ExperienceReader v1;
    ExperienceReader* reader = nullptr;
    // The version-1 signature is a prefix of the version-2 one, so version 1 is tried only where
    // the longer one was not seen. Otherwise a version-2 file with 3 stray bytes could pass: of 29
    // bytes, 24 follow the short signature, just one record.
    if (v2.check_signature(in, uint64_t(size)))
        reader = &v2;
    else if (!v2.signature_seen && v1.check_signature(in, uint64_t(size)))
        reader = &v1;
    if (!reader) {
        print_info("The file [" + safe_echo(name) + "] is not a valid experience file");
        return false;
    }
    found.version = reader->version();
    if (found.version != 2 && announce)
        print_info("Importing experience version (" + std::to_string(found.version) + ") from file [" +
                   safe_echo(name) + "]");

    const uint64_t n = found.records = reader->record_count;
    // One array holds all the records. For a file of a signature alone n is 0, and the pointer is
    // still not null, so it loads as a valid file without records.
    block.entries.reset(new (std::nothrow) ExperienceEntry[n]);
    if (!block.entries) {
        print_info("Failed to allocate " + std::to_string(n * sizeof(ExperienceEntry)) +
                   " bytes for experience data from file [" + safe_echo(name) + "]");
        return false;
    }
    for (block.read = 0; block.read < n && !abort_loading; ++block.read) {
        ExperienceEntry& e = block.entries[block.read];
        e.next = nullptr;
        if (!reader->read_entry(in, e)) {
            print_info("Failed to read experience entry #" + std::to_string(block.read + 1) + " of " +
                       std::to_string(n));
            return false;
        }
    }
    // An abort ends the loop early and arrives here too, so true does not mean that all records
    // were read.
    return true;
}

void ExperienceData::link_block(RecordBlock& block, FileRecords& found) {
    if (!block.entries) return;
    found.duplicates = 0;
    for (uint64_t i = 0; i < block.read && !abort_loading; ++i) {
        ExperienceEntry& e = block.entries[i];
        // Zero keys are also what an append cut short by a crash leaves.
        if (is_reserved_key(e.key)) continue;
        if (!link_entry(&e)) ++found.duplicates;
    }
    // The chains now point into this array, so the store takes it over, also after an abort.
    // Moving the pointer leaves the entries at their addresses.
    entry_blocks.push_back(std::move(block.entries));
}

namespace {

// Whether the file is open and holds bytes to read; prints the line of one
// that is not.
bool has_content(bool opened, const LockedFile& file, const std::string& name) {
    if (!opened) {
        print_info("Could not open experience file: " + safe_echo(name));
        return false;
    }
    if (file.size() <= 0) {
        print_info("The experience file [" + safe_echo(name) + "] is empty");
        return false;
    }
    return true;
}

}  // namespace

bool ExperienceData::read_file(const std::string& name, Upgrade upgrade, HeldFile* held) {
    const std::string path = resolved_path(name);

    // An upgrade rewrites the file before the lock is released, so that no
    // other process can append to the old version in between.
    LockedFile own;
    LockedFile& file = held ? held->file() : own;
    const LockedFile::Access access =
        upgrade == Upgrade::Now ? LockedFile::Access::ReadExclusive : LockedFile::Access::Read;
    // A held file that was created by the holding has nothing to load and is treated like one that
    // could not be opened.
    if (!has_content(held ? !held->created() : own.open(path, access), file, name)) return false;

    // Taken before any record is linked: they choose the wording of the statistics and give the
    // number of new positions.
    const bool map_was_empty = entries.empty();
    const size_t keys_before = entries.size();
    FileRecords found;
    if (!read_records(file, name, true, found)) return false;
    // Has to come before the upgrade: an aborted read leaves the store with part of the records,
    // and a rewrite from it would drop the rest from the file.
    if (abort_loading) return false;

    const int32_t version = found.version;
    // Only the path is noted; save_locked compares it with its own path and then upgrades the
    // file.
    if (version != 2 && upgrade == Upgrade::AtNextSave) upgrade_owed = path;
    if (version != 2 && upgrade == Upgrade::Now) {
        // The result is not needed: a failed upgrade notes the path in upgrade_owed itself, and
        // the load still counts as successful.
        upgrade_file(file, name, path, Basis::Store);
        if (abort_loading) return false;
    }
    own.close();
    print_statistics(name, found, map_was_empty, keys_before);
    return true;
}

// The total is the file's record count, including records passed over for a reserved key. With 200
// records and 50 duplicates the fragmentation is 25.00%; without records it is given as 0.00%.
void ExperienceData::print_statistics(const std::string& name, const FileRecords& found, bool map_was_empty,
                                      size_t keys_before) const {
    const uint64_t n = found.records;
    const std::string d = std::to_string(found.duplicates);
    if (map_was_empty)
        print_info(safe_echo(name) + " -> Total moves: " + std::to_string(n) +
                   ". Total positions: " + std::to_string(entries.size()) + ". Duplicate moves: " + d +
                   ". Fragmentation: " + fixed2(n ? double(found.duplicates) * 100.0 / double(n) : 0.0) +
                   "%");
    else
        print_info(safe_echo(name) + " -> Total new moves: " + std::to_string(n) + ". Total new positions: " +
                   std::to_string(entries.size() - keys_before) + ". Duplicate moves: " + d);
}

// Does the file half of a load without linking anything. Its messages are gathered in ahead.lines,
// for take_read_ahead to print when the file's turn comes.
ExperienceData::ReadAhead ExperienceData::read_ahead(const std::string& name) {
    ReadAhead ahead;
    ahead.name = name;
    KeptLines kept(ahead.lines);
    LockedFile file;
    if (has_content(file.open(resolved_path(name), LockedFile::Access::Read), file, name))
        ahead.complete = read_block(file, name, true, ahead.found, ahead.block);
    return ahead;
}

// The store half of a load, done on the calling thread. No load may be running, as the map is
// changed here without waiting for one. An incomplete read still links what it got, but prints no
// statistics and returns false.
bool ExperienceData::take_read_ahead(ReadAhead& ahead) {
    {
        // The store names the file last loaded, as after its load.
        std::lock_guard lock(load_mutex);
        file_name_ = ahead.name;
        loaded = false;
    }
    for (const std::string& line : ahead.lines) print_line(line);
    const bool map_was_empty = entries.empty();
    const size_t keys_before = entries.size();
    link_block(ahead.block, ahead.found);
    if (ahead.complete) print_statistics(ahead.name, ahead.found, map_was_empty, keys_before);
    std::lock_guard lock(load_mutex);
    return loaded = ahead.complete;
}

}  // namespace Tavrek::Experience
