// Experience files for the tests: records and whole files built from their
// bytes, a directory of its own per test, and a store loaded with what it
// printed captured.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "learning/experience_reader.h"
#include "learning/experience_store.h"
#include "learning/experience_writer.h"
#include "support/temp_tree.h"

namespace Tavrek::Test {

struct Record {
    Key key;
    uint32_t move;
    int32_t value;
    int32_t depth;
    uint16_t count;

    bool operator==(const Record&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Record& r) {
    return os << "{" << std::hex << r.key << std::dec << ", move " << r.move << ", value " << r.value
              << ", depth " << r.depth << ", count " << r.count << "}";
}

inline Experience::ExperienceEntry make_entry(const Record& r) {
    Experience::ExperienceEntry e;
    e.key = r.key;
    e.move = r.move;
    e.value = r.value;
    e.depth = r.depth;
    e.count = r.count;
    return e;
}

inline Record record_of(const Experience::ExperienceEntry& e) {
    return {e.key, e.move, e.value, e.depth, e.count};
}

// "4a 0b" or "4a0b": two hex digits per byte, blanks ignored.
inline std::string from_hex(const std::string& hex) {
    std::string bytes, digits;
    for (char c : hex)
        if (c != ' ' && c != '\n') digits += c;
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes += char(std::stoi(digits.substr(i, 2), nullptr, 16));
    return bytes;
}

template <typename T>
void put_le(std::string& out, T v) {
    char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    out.append(b, sizeof(T));
}

inline std::string record_bytes(const Record& r) {
    std::string s;
    put_le(s, r.key);
    put_le(s, r.move);
    put_le(s, r.value);
    put_le(s, r.depth);
    put_le(s, r.count);
    put_le(s, uint16_t(0));
    return s;
}

inline std::string v2_file(const std::vector<Record>& records) {
    std::string s(Experience::experience_signature);
    for (const Record& r : records) s += record_bytes(r);
    return s;
}

// n records of n different positions, all of one move.
inline std::vector<Record> distinct_records(uint64_t n) {
    std::vector<Record> records;
    records.reserve(n);
    for (uint64_t k = 1; k <= n; ++k) records.push_back({k * 0x9E3779B97F4A7C15ULL, 0x31C, 1, 10, 1});
    return records;
}

// The records of a version-2 file image (its size must fit).
inline std::vector<Record> v2_records(const std::string& bytes) {
    std::vector<Record> out;
    for (size_t at = Experience::experience_signature.size(); at + 24 <= bytes.size(); at += 24) {
        Record r;
        std::memcpy(&r.key, bytes.data() + at, 8);
        std::memcpy(&r.move, bytes.data() + at + 8, 4);
        std::memcpy(&r.value, bytes.data() + at + 12, 4);
        std::memcpy(&r.depth, bytes.data() + at + 16, 4);
        std::memcpy(&r.count, bytes.data() + at + 20, 2);
        out.push_back(r);
    }
    return out;
}

// The chain of a key, head first.
inline std::vector<Record> chain_of(const Experience::ExperienceData& store, Key key) {
    std::vector<Record> out;
    for (const Experience::ExperienceEntry* e = store.find(key); e; e = e->next) out.push_back(record_of(*e));
    return out;
}

class ExperienceFileTest : public TempTreeFixture {
protected:
    ExperienceFileTest() : TempTreeFixture("varkon_exp_") {}

    // Writes a file below the root, creating its folders.
    void write_bytes(const std::string& name, const std::string& bytes) const {
        std::filesystem::create_directories(std::filesystem::path(path(name)).parent_path());
        std::ofstream(path(name), std::ios::binary | std::ios::trunc) << bytes;
    }

    std::string read_bytes(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    bool exists(const std::string& name) const { return std::filesystem::exists(path(name)); }

    // Folders under every name that a rewrite of the file may write its new
    // file under: until they go, every rewrite of it fails.
    void block_rewrites(const std::string& name) const {
        for (const std::string& t : temporary_names_of(name)) std::filesystem::create_directory(t);
    }
    void unblock_rewrites(const std::string& name) const {
        for (const std::string& t : temporary_names_of(name)) std::filesystem::remove(t);
    }
    std::vector<std::string> temporary_names_of(const std::string& name) const {
        return Experience::temporary_names(std::filesystem::weakly_canonical(path(name)).string());
    }

    // Loads the file (waiting for the loader); returns what the store printed.
    std::string load(Experience::ExperienceData& store, const std::string& name, bool* ok = nullptr) const {
        testing::internal::CaptureStdout();
        const bool loaded = store.load(path(name), true);
        const std::string out = testing::internal::GetCapturedStdout();
        if (ok) *ok = loaded;
        return out;
    }

    // Saves and returns what the store printed.
    std::string save(Experience::ExperienceData& store, const std::string& name, bool full,
                     bool* ok = nullptr) const {
        testing::internal::CaptureStdout();
        const bool saved = store.save(path(name), full, false);
        const std::string out = testing::internal::GetCapturedStdout();
        if (ok) *ok = saved;
        return out;
    }
};

}  // namespace Tavrek::Test
