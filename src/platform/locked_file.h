// Files that several processes share: an open file held under a whole-file
// advisory lock, positioned reads and writes, size changes, and the plain
// file-system operations that a durable replacement of a file needs.
//
// Every engine instance that learns into one experience file goes through
// here, so writers hold an exclusive lock and readers a shared one, and a
// writer that replaces the file by rename keeps the others off both the old
// and the new file until it is done.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Tavrek {

class LockedFile {
public:
    enum class Access {
        Read,           // shared lock; the file must exist
        ReadExclusive,  // exclusive lock, for a reader that may rewrite the file
        Write,          // exclusive lock; the file must exist
        WriteCreate,    // exclusive lock; a missing file is created empty
        CreateNew,      // exclusive lock on a file this call creates; fails when the name exists
    };

    LockedFile() = default;
    ~LockedFile() { close(); }
    LockedFile(LockedFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    LockedFile& operator=(LockedFile&& other) noexcept;
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;

    // Opens and locks the file the path names. A process that replaced the
    // file (rename over it) while this one waited for the lock held the old
    // file; the lock then belongs to a file that no longer has the name, so
    // the new one is opened and locked instead. False when the file cannot be
    // opened or is no regular file; a file system without locks leaves the
    // file open unlocked.
    bool open(const std::string& path, Access access);
    bool is_open() const { return fd_ >= 0; }
    // Releases the lock with the file.
    void close();
    // Gives up the lock, the file staying open, and takes the lock of
    // `access` again on the file held open (which may no longer have its
    // name): for a process that must wait for another file's lock, which it
    // then waits for holding none, so that no two processes ever wait for
    // each other.
    void unlock();
    void relock(Access access);

    // Size in bytes; -1 when unknown.
    int64_t size() const;
    // Whole transfers at an offset; false on an error or a short transfer.
    bool read_at(void* buffer, size_t bytes, int64_t offset) const;
    bool write_at(const void* buffer, size_t bytes, int64_t offset);
    // Grows the file to new_size, the new bytes zero, in one step: no size
    // in between is ever seen, even by a process killed during the call. No
    // space is reserved, so a full disk shows in the writes that follow.
    bool grow(int64_t new_size);
    bool truncate(int64_t new_size);
    // Writes words[i] at offset first + i * stride, each with a single 8-byte
    // store through a shared mapping of the file: a process that dies at any
    // moment leaves every word either as it was or as written, never part of
    // each, even where a word spans two pages (a write system call copies page
    // by page and may stop in between). The range must lie within the file.
    bool store_words(int64_t first, size_t stride, const uint64_t* words, size_t count);
    // Flushes the file's data (and its size) to the storage device.
    bool sync();
    // Permission bits of the file, and setting them (for a replacement file).
    unsigned permissions() const;
    bool set_permissions(unsigned bits);
    // Whether the path names the open file now (it may have been renamed or
    // removed since it was opened).
    bool has_name(const std::string& path) const;

private:
    int fd_ = -1;
};

// Sequential reading of an open file through a buffer, from a chosen offset.
class FileReader {
public:
    explicit FileReader(const LockedFile& file, size_t buffer_bytes = size_t(1) << 20);
    // Moves to an absolute offset; the next read starts there.
    void seek(int64_t offset);
    // Reads exactly `bytes`; false at the end of the file or on an error.
    bool read(void* into, size_t bytes);
    // The next line without its line feed; false at the end of the file or
    // on an error. A last line without a line feed is still a line.
    bool read_line(std::string& line);
    // The offset of the next byte to be read.
    int64_t offset() const { return buffer_offset_ + int64_t(used_); }

private:
    // Moves the buffer on to the bytes after it; false when there are none.
    bool refill();

    const LockedFile& file_;
    std::vector<char> buffer_;
    int64_t buffer_offset_ = 0;  // file offset of buffer_[0]
    size_t filled_ = 0;
    size_t used_ = 0;
};

// Device and inode: two names of one file have the same identity.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};
// The identity of the file a path names (symbolic links followed); none when
// nothing is there.
std::optional<FileIdentity> file_identity(const std::string& path);

// The path of the file itself: every symbolic link on the way resolved, the
// folders' too, and the path made absolute. None when nothing is there or a
// part cannot be read.
std::optional<std::string> real_path(const std::string& path);

// Up to `bytes` bytes from the start of the regular file that the path itself
// names (a symbolic link is not followed), read without a lock; none when the
// path names no regular file or it cannot be read.
std::optional<std::string> regular_file_start(const std::string& path, size_t bytes);

// True for an existing regular file (symbolic links followed).
bool is_regular_file(const std::string& path);
// The size of the regular file a path names; -1 when there is none.
int64_t regular_file_size(const std::string& path);
bool remove_file(const std::string& path);
bool rename_file(const std::string& from, const std::string& to);
// A second name for an existing file; fails where the file system has no
// hard links.
bool link_file(const std::string& existing, const std::string& new_name);
// Makes the creations, renames and removals in the directory that holds
// `path` durable.
bool sync_parent_directory(const std::string& path);

}  // namespace Tavrek
