/*
 * Builds the bytes of experience records and puts them into a locked file in an order that
 * survives a process dying midway. put_record fills a buffer, append_records empties it into the
 * file, and RecordAppender wraps this between begin, which must come before the first append, and
 * finish; abandon is for a failure in between.
 */
#include "learning/experience_writer.h"

#include <cstring>
#include <optional>

#include "learning/experience_reader.h"

namespace Tavrek::Experience {

std::vector<std::string> temporary_names(const std::string& target) {
    std::vector<std::string> names{target + ".tmp"};
    for (int i = 1; i <= 9; ++i) names.push_back(target + ".tmp" + std::to_string(i));
    return names;
}

bool is_rewrite_leftover(const std::string& path) {
    const std::optional<std::string> start = regular_file_start(path, experience_signature.size());
    return start && (start->empty() || *start == experience_signature);
}

void put_record(std::vector<char>& buffer, const ExperienceEntry& e) {
    const char* bytes = reinterpret_cast<const char*>(&e);
    buffer.insert(buffer.end(), bytes, bytes + EXPERIENCE_RECORD_BYTES - sizeof(e.reserved));
    buffer.insert(buffer.end(), sizeof(e.reserved), '\0');
}

bool append_records(LockedFile& file, int64_t& at, std::vector<char>& records) {
    if (records.empty()) return true;
    std::vector<Key> keys(records.size() / EXPERIENCE_RECORD_BYTES);
    for (size_t i = 0; i < keys.size(); ++i) {
        std::memcpy(&keys[i], records.data() + i * EXPERIENCE_RECORD_BYTES, sizeof(Key));
        // The key is zeroed in the buffer too, so the bulk write below carries none; with 24-byte
        // records, key 1 follows at offset at + 24.
        std::memset(records.data() + i * EXPERIENCE_RECORD_BYTES, 0, sizeof(Key));
    }
    const int64_t end = at + int64_t(records.size());
    if (!file.grow(end) || !file.write_at(records.data(), records.size(), at) ||
        !file.store_words(at, EXPERIENCE_RECORD_BYTES, keys.data(), keys.size()))
        return false;
    // Reached only on success: after a failure the buffer's keys are already zero, so it cannot be
    // passed in again as it is.
    at = end;
    records.clear();
    return true;
}

bool RecordAppender::begin() {
    if (start_ != 0) return true;
    if (!file_.write_at(experience_signature.data(), experience_signature.size(), 0)) return false;
    at_ = int64_t(experience_signature.size());
    return true;
}

bool RecordAppender::finish(const std::string& path) {
    if (!file_.sync()) return false;
    if (start_ == 0) sync_parent_directory(path);
    return true;
}

}  // namespace Tavrek::Experience
