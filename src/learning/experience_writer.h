// Writing experience records into a file held under its exclusive lock: the
// record bytes of an entry, and appends that a process killed at any moment
// leaves as a valid file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "learning/experience_entry.h"
#include "platform/locked_file.h"

namespace Tavrek::Experience {

// Records are gathered in a buffer of this size and written when it is full.
constexpr size_t WRITE_BUFFER_BYTES = size_t(16) << 20;

// The names under which a rewrite of `target` may write the new file, in the
// order tried: target + ".tmp", then target + ".tmp1" to ".tmp9", for when
// something other than a leftover of an earlier rewrite (a folder, a file of
// the user's) stands under a name.
std::vector<std::string> temporary_names(const std::string& target);

// Whether what a temporary name holds is the leftover of a rewrite that
// died, which the next rewrite may remove: a regular file (not a link) that
// is empty or starts with the signature, as a rewrite's new file is at every
// moment from its creation on.
bool is_rewrite_leftover(const std::string& path);

// Appends the entry's 24 file bytes, its reserved bytes as zero whatever a
// file once held there.
void put_record(std::vector<char>& buffer, const ExperienceEntry& e);

// Appends whole records at the end of the file, `at`, and moves `at` behind
// them; the buffer is emptied. The file first grows to its new size in one
// step, so its new records read as zero; the records then go in with their
// keys still zero, and the keys last, each in one store. Records of key zero
// are passed over when a file loads, so an append cut short anywhere leaves a
// valid file that lacks only records the append never confirmed, and no
// record with a key half written.
bool append_records(LockedFile& file, int64_t& at, std::vector<char>& records);

// Appends to an experience file held under its exclusive lock: the signature
// first when the file is empty, then records by append_records.
class RecordAppender {
public:
    explicit RecordAppender(LockedFile& file) : file_(file), start_(file.size()), at_(start_) {}

    // Writes the signature into an empty file.
    bool begin();
    bool append(std::vector<char>& records) { return append_records(file_, at_, records); }
    // Flushes the file to the device; a file that begin started also makes
    // its directory entry durable.
    bool finish(const std::string& path);
    // After a failure: cuts the file back to the size it had before begin.
    void abandon() { file_.truncate(start_); }

private:
    LockedFile& file_;
    int64_t start_;
    int64_t at_;
};

}  // namespace Tavrek::Experience
