// The readers of the two experience file versions. Version 2 is the one
// written; version 1 is read so that old files can be converted.
//
// Version 2: the 26-byte signature "Velqo Experience version 2", then 24-byte
// records (key, move, value, depth, count, two reserved bytes). Version 1:
// the 5-byte signature "Velqo", then 24-byte records whose last 4 bytes mean
// nothing. Neither has a count or a trailer: a size that leaves a partial
// record is not a file of that version.
#pragma once

#include <cstdint>
#include <string_view>

#include "learning/experience_entry.h"
#include "platform/locked_file.h"

namespace Tavrek::Experience {

constexpr std::string_view experience_signature = "Velqo Experience version 2";
constexpr std::string_view version1_signature = "Velqo";

class ExperienceReader {
public:
    virtual ~ExperienceReader() = default;
    virtual int32_t version() const = 0;
    // On success the reader stands just behind the signature and
    // record_count is set. Prints the "info string" line of a failed read.
    virtual bool check_signature(FileReader& in, uint64_t file_size);
    // The next record into the entry's file fields.
    virtual bool read_entry(FileReader& in, ExperienceEntry& entry) = 0;

    bool signature_ok = false;
    // The file begins with this version's signature, whatever its size.
    bool signature_seen = false;
    uint64_t record_count = 0;

protected:
    virtual std::string_view signature() const = 0;
};

namespace V2 {
class ExperienceReader final : public Experience::ExperienceReader {
public:
    int32_t version() const override { return 2; }
    bool read_entry(FileReader& in, ExperienceEntry& entry) override;

protected:
    std::string_view signature() const override { return experience_signature; }
};
}  // namespace V2

namespace V1 {
class ExperienceReader final : public Experience::ExperienceReader {
public:
    int32_t version() const override { return 1; }
    bool read_entry(FileReader& in, ExperienceEntry& entry) override;

protected:
    std::string_view signature() const override { return version1_signature; }

private:
    unsigned char record_buffer[EXPERIENCE_RECORD_BYTES];
};
}  // namespace V1

// What an open file holds, judged from its signature and size alone.
enum class FileKind { Empty, Version2, Version1, Invalid };
FileKind classify_file(const LockedFile& file);

}  // namespace Tavrek::Experience
