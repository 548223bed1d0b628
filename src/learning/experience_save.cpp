// Writing a store back to its file: appending the learned entries, or
// rewriting the whole file from the store with the old one kept as ".bak".
//
// A process can die at any moment of a save (a crash, a kill, a power cut),
// and another engine may be saving into the same file; so every save works
// under the file's exclusive lock and leaves, whatever happens, a file of
// whole records: nothing of a save that did not finish is ever taken for data.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "learning/experience_reader.h"
#include "learning/experience_store.h"
#include "learning/experience_writer.h"
#include "platform/locked_file.h"
#include "platform/output_lock.h"
#include "platform/terminal.h"

namespace Tavrek::Experience {

namespace {

// What a full save divides the counts of a chain by: 1 until its largest
// count passes 127.
unsigned count_divisor(const ExperienceEntry* head) {
    uint16_t largest = 0;
    for (const ExperienceEntry* e = head; e; e = e->next) largest = std::max(largest, e->count);
    return largest / 128u + 1;
}

uint16_t scaled_count(uint16_t count, unsigned divisor) {
    return uint16_t(count < divisor ? 1 : count / divisor);
}

}  // namespace

bool ExperienceData::save(const std::string& file_name, bool full, bool no_wait) {
    if (!no_wait) wait_for_load();
    if (!has_pending() && !(full && !entries.empty())) return true;

    const std::string path = resolved_path(file_name);
    LockedFile file;
    if (!file.open(path, LockedFile::Access::WriteCreate)) {
        print_info("Failed to open experience file [" + safe_echo(file_name) + "] for writing");
        return false;
    }
    // The store's own file holds what the store loaded and saved, and also
    // what other engines and the tools saved into it since: a rewrite of it
    // that wrote the store alone would lose theirs.
    const bool own_file = !file_name_.empty() && path == resolved_path(file_name_);
    return save_locked(file, file_name, path, full, own_file ? Basis::FileAndPending : Basis::Store);
}

bool ExperienceData::save_held(HeldFile& held, const std::string& file_name) {
    if (!held.is_held()) return save(file_name, true, false);
    wait_for_load();
    return save_locked(held.file(), file_name, resolved_path(file_name), true, Basis::Store);
}

bool ExperienceData::save_locked(LockedFile& file, const std::string& file_name, const std::string& path,
                                 bool full, Basis basis) {
    // A version-1 file takes no appended record: the one this store loaded
    // is rewritten whole, and a full save rewrites one even from an empty
    // store, as the file would stay version 1 otherwise.
    const FileKind kind = classify_file(file);
    if (kind == FileKind::Version1 && !full && path == upgrade_owed)
        return upgrade_file(file, file_name, path, basis);
    const bool rewrite_version1 = full && kind == FileKind::Version1;
    if (!rewrite_version1 && !has_pending() && !(full && !entries.empty())) return true;

    // Records go only behind records of their own format, and a file that
    // is no experience file may be one the user wants back: neither is
    // written to, and the entries stay pending.
    if (full ? kind == FileKind::Invalid : kind != FileKind::Empty && kind != FileKind::Version2) {
        print_info("Experience not saved: the file [" + safe_echo(file_name) + "] is not a " +
                   (full ? "valid" : "version 2") + " experience file");
        return false;
    }
    return full ? rewrite_file(file, file_name, path, basis) : append_pending(file, file_name, path);
}

bool ExperienceData::append_pending(LockedFile& file, const std::string& file_name, const std::string& path) {
    std::vector<const ExperienceEntry*> records;
    size_t pv_count, multipv_count;
    {
        std::lock_guard lock(load_mutex);
        pv_count = pending_pv.size();
        multipv_count = pending_multipv.size();
        for (const PendingList* list : {&pending_pv, &pending_multipv})
            for (const PendingEntry& p : *list)
                if (!p.no_record) records.push_back(p.entry.get());
    }

    RecordAppender out(file);
    if (!out.begin()) {
        out.abandon();
        print_info("Failed to write signature to experience file [" + safe_echo(file_name) + "]");
        return false;
    }

    std::vector<char> buffer;
    buffer.reserve(WRITE_BUFFER_BYTES + EXPERIENCE_RECORD_BYTES);
    bool ok = true;
    for (size_t i = 0; ok && i < records.size(); ++i) {
        if (records[i]->depth <= MAX_UNWRITTEN_DEPTH) continue;
        put_record(buffer, *records[i]);
        if (buffer.size() >= WRITE_BUFFER_BYTES) ok = out.append(buffer);
    }
    ok = ok && out.append(buffer) && out.finish(path);
    if (!ok) {
        out.abandon();
        print_info("Failed to save experience entry to experience file [" + safe_echo(file_name) + "]");
        return false;
    }

    print_info("Saved " + std::to_string(pv_count) + " PV and " + std::to_string(multipv_count) +
               " MultiPV entries to experience file: " + safe_echo(file_name));
    pending_saved();
    return true;
}

bool ExperienceData::upgrade_file(LockedFile& file, const std::string& file_name, const std::string& path,
                                  Basis basis) {
    print_info("Upgrading experience file (" + safe_echo(file_name) + ") from version (1) to version (2)");
    if (rewrite_file(file, file_name, path, basis)) return true;
    upgrade_owed = path;
    print_info("The experience file [" + safe_echo(file_name) +
               "] is still version 1: its upgrade is tried again at the next save");
    return false;
}

bool ExperienceData::read_file_and_pending(LockedFile& file, const std::string& file_name,
                                           ExperienceData& fresh) {
    // A size that cannot be told reads as no valid file: the rewrite must
    // not go on as if the file were empty.
    FileRecords found;
    if (file.size() != 0 && !fresh.read_records(file, file_name, false, found)) return false;

    const auto add_copy = [&](const ExperienceEntry& e) {
        auto copy = std::make_unique<ExperienceEntry>(e);
        copy->next = nullptr;
        ExperienceEntry* linked = copy.get();
        fresh.owned_entries.push_back(std::move(copy));
        return fresh.link_or_merge(linked) ? nullptr : linked;
    };
    std::lock_guard lock(load_mutex);
    // Exactly what an incremental save would append, so that nothing is
    // counted twice: the file holds everything else this store learned.
    for (const PendingList* list : {&pending_pv, &pending_multipv})
        for (const PendingEntry& p : *list)
            if (!p.no_record && p.entry->depth > MAX_UNWRITTEN_DEPTH) add_copy(*p.entry);

    // Shallow entries are never written, but stay in memory where the file
    // has nothing of their move.
    const auto keep_shallow = [&](const ExperienceEntry* e) {
        if (!memory_only.count(e) || fresh.chain_entry(e->key, e->move)) return;
        if (const ExperienceEntry* linked = add_copy(*e)) fresh.memory_only.insert(linked);
    };
    for (const auto& e : owned_entries) keep_shallow(e.get());
    for (const PendingList* list : {&pending_pv, &pending_multipv})
        for (const PendingEntry& p : *list) keep_shallow(p.entry.get());
    return true;
}

bool ExperienceData::rewrite_file(LockedFile& file, const std::string& file_name, const std::string& path,
                                  Basis basis) {
    // The name may be a link to a file that others share: the file it names
    // is the one replaced, in its own folder, and the link keeps naming it.
    // The file held must still be that one, or the lock would guard another.
    const std::optional<std::string> resolved = real_path(path);
    if (!resolved || !file.has_name(*resolved)) {
        print_info("Failed to open experience file [" + safe_echo(file_name) + "] for writing");
        return false;
    }
    const std::string& target = *resolved;

    std::unique_ptr<ExperienceData> fresh;
    if (basis == Basis::FileAndPending) {
        fresh = std::make_unique<ExperienceData>();
        if (!read_file_and_pending(file, file_name, *fresh)) return false;
    }
    auto& written = fresh ? fresh->entries : entries;

    // The new file is written and flushed beside the old one, and only then
    // takes its name in one rename: at every moment the name holds either
    // the old file or the whole new one.
    // A temporary file left by a rewrite that died is no one's: under the
    // lock on the experience file no other rewrite can be writing it. Only
    // such a leftover is removed; anything else under the name (a file of
    // the user's, a folder) stays, and the next name is tried.
    LockedFile out;
    std::string temp;
    for (const std::string& name : temporary_names(target)) {
        temp = name;
        if (is_rewrite_leftover(temp)) remove_file(temp);
        if (out.open(temp, LockedFile::Access::CreateNew)) break;
    }
    if (!out.is_open()) {
        print_info("Failed to open temporary file [" + safe_echo(temp) + "] for writing");
        return false;
    }
    out.set_permissions(file.permissions());
    const auto discard = [&] {
        out.close();
        remove_file(temp);
    };

    if (!out.write_at(experience_signature.data(), experience_signature.size(), 0)) {
        print_info("Failed to write signature to experience file [" + safe_echo(file_name) + "]");
        discard();
        return false;
    }

    std::vector<char> buffer;
    buffer.reserve(WRITE_BUFFER_BYTES + EXPERIENCE_RECORD_BYTES);
    int64_t at = int64_t(experience_signature.size());
    bool ok = true;
    const auto flush = [&] {
        ok = ok && out.write_at(buffer.data(), buffer.size(), at);
        at += int64_t(buffer.size());
        buffer.clear();
    };
    // Counts are scaled down so that the largest of a chain fits in 7 bits;
    // the store takes the scaled counts only once the file holds them.
    uint64_t positions = 0, moves = 0;
    for (const auto& [key, head] : written) {
        if (!ok) break;
        ++positions;
        const unsigned d = count_divisor(head);
        for (const ExperienceEntry* e = head; e; e = e->next) {
            if (e->depth <= MAX_UNWRITTEN_DEPTH) continue;
            ExperienceEntry scaled = *e;
            scaled.count = scaled_count(e->count, d);
            put_record(buffer, scaled);
            ++moves;
            if (buffer.size() >= WRITE_BUFFER_BYTES) flush();
        }
    }
    flush();
    if (!ok || !out.sync()) {
        print_info("Failed to save experience entry to experience file [" + safe_echo(file_name) + "]");
        discard();
        return false;
    }

    // The backup is a second name of the old file, so the file keeps its own
    // name until the rename below; where the file system has no hard links
    // the old file is renamed to the backup instead. A backup that cannot be
    // made is no reason to give up the rewrite: a version-1 file would stay
    // so, and every session's learning would be lost with it.
    const std::string backup = target + ".bak";
    bool backup_by_rename = false;
    if (file.size() > 0) {
        if (is_regular_file(backup) && !remove_file(backup))
            print_info("Could not deleted existing backup file: " + safe_echo(backup));
        else if (!link_file(target, backup)) {
            backup_by_rename = rename_file(target, backup);
            if (!backup_by_rename) print_info("Could not create backup of current experience file");
        }
    }
    if (!rename_file(temp, target)) {
        print_info("Failed to save experience entry to experience file [" + safe_echo(file_name) + "]");
        if (backup_by_rename && !rename_file(backup, target))
            print_info("Could not restore backup experience file: " + safe_echo(backup));
        discard();
        return false;
    }
    sync_parent_directory(target);
    for (auto& [key, head] : written) {
        const unsigned d = count_divisor(head);
        for (ExperienceEntry* e = head; e; e = e->next) e->count = scaled_count(e->count, d);
    }
    if (fresh) adopt(*fresh);
    if (path == upgrade_owed) upgrade_owed.clear();

    print_info("Saved " + std::to_string(positions) + " position(s) and " + std::to_string(moves) +
               " moves to experience file: " + safe_echo(file_name));
    pending_saved();
    return true;
}

}  // namespace Tavrek::Experience
