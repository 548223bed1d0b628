/*
 * Recognizes the two experience file versions and turns their records into entries.
 * check_signature has to succeed before read_entry is called, since it leaves the reader at the
 * first record; when it fails it seeks back to the start, so that the other version's reader can
 * try the same file. classify_file judges a file by positioned reads instead, without a
 * FileReader.
 */
#include "learning/experience_reader.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "platform/output_lock.h"

namespace Tavrek::Experience {

bool ExperienceReader::check_signature(FileReader& in, uint64_t file_size) {
    const std::string_view expected = signature();
    const uint64_t length = expected.size();
    signature_ok = signature_seen = false;
    // Means something only when the check succeeds: for a file shorter than the signature the
    // subtraction wraps around. A version-2 file of 74 bytes has 48 behind its signature, so 2
    // records.
    record_count = (file_size - length) / EXPERIENCE_RECORD_BYTES;
    const bool size_ok = file_size >= length && (file_size - length) % EXPERIENCE_RECORD_BYTES == 0;

    // The signature is read even when the size is wrong: a file that carries
    // it is of this version and of no other, however broken.
    if (file_size >= length) {
        std::unique_ptr<char[]> buffer(new (std::nothrow) char[length]);
        if (!buffer) {
            print_info("Failed to allocate " + std::to_string(length) +
                       " bytes for experience signature verification");
            in.seek(0);
            return false;
        }
        in.seek(0);
        if (!in.read(buffer.get(), length)) {
            print_info("Failed to read " + std::to_string(length) +
                       " bytes for experience signature verification");
            in.seek(0);
            return false;
        }
        signature_seen = std::memcmp(buffer.get(), expected.data(), length) == 0;
    }
    if (!size_ok || !signature_seen) {
        in.seek(0);
        return false;
    }
    signature_ok = true;
    return true;
}

namespace V2 {
bool ExperienceReader::read_entry(FileReader& in, ExperienceEntry& entry) {
    // The read stops short of next, which keeps its value.
    return in.read(&entry, EXPERIENCE_RECORD_BYTES);
}
}  // namespace V2

namespace V1 {
bool ExperienceReader::read_entry(FileReader& in, ExperienceEntry& entry) {
    if (!in.read(record_buffer, EXPERIENCE_RECORD_BYTES)) return false;
    std::memcpy(&entry.key, record_buffer + 0, 8);
    std::memcpy(&entry.move, record_buffer + 8, 4);
    std::memcpy(&entry.value, record_buffer + 12, 4);
    std::memcpy(&entry.depth, record_buffer + 16, 4);
    // The last 4 bytes of the record are dropped, and each record counts as seen once.
    entry.count = 1;
    entry.reserved[0] = entry.reserved[1] = 0;
    return true;
}
}  // namespace V1

FileKind classify_file(const LockedFile& file) {
    const int64_t size = file.size();
    if (size == 0) return FileKind::Empty;
    char head[experience_signature.size()];
    const auto starts_with = [&](std::string_view sig) {
        // The signed comparison comes first, so a short file is not read and a negative size ends
        // as Invalid.
        return size >= int64_t(sig.size()) && file.read_at(head, sig.size(), 0) &&
               std::string_view(head, sig.size()) == sig;
    };
    const auto whole_records = [&](std::string_view sig) {
        return (size - int64_t(sig.size())) % int64_t(EXPERIENCE_RECORD_BYTES) == 0;
    };
    // A version-2 signature settles the matter: with a partial record the file is Invalid and is
    // not tried as version 1.
    if (starts_with(experience_signature))
        return whole_records(experience_signature) ? FileKind::Version2 : FileKind::Invalid;
    if (starts_with(version1_signature) && whole_records(version1_signature)) return FileKind::Version1;
    return FileKind::Invalid;
}

}  // namespace Tavrek::Experience
