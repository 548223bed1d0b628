/*
 * Holds a flock on a descriptor for as long as the file is open, and adds buffered reading and the
 * operations on names around it. LockedFile::open goes round until the file it locked is also the
 * one the path names, so a caller does not start on a file already replaced. Transfers take
 * explicit offsets and leave the descriptor's position alone, so a FileReader keeps its own offset
 * and does not disturb other users of the same LockedFile. For a durable replacement, the new file
 * is synced before the rename and the parent directory after it.
 */
#include "platform/locked_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/paths.h"

namespace Tavrek {

namespace {

// errno is looked at only after a negative result, since a successful call may leave an older
// value there. The call runs again from the start, so it must bear repeating.
template <typename Call>
auto retry_on_signal(Call call) {
    for (;;) {
        auto r = call();
        if (r >= 0 || errno != EINTR) return r;
    }
}

// A name that is gone makes stat fail and counts as a different file.
bool same_file(int fd, const std::string& path) {
    struct stat held, named;
    return ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

// ReadExclusive gets the exclusive lock although its descriptor is read-only: flock does not
// depend on the open mode.
int lock_kind(LockedFile::Access access) { return access == LockedFile::Access::Read ? LOCK_SH : LOCK_EX; }

}  // namespace

// Closes the file held so far, which drops its lock, and empties the source so that only one
// object closes the descriptor.
LockedFile& LockedFile::operator=(LockedFile&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

bool LockedFile::open(const std::string& path, Access access) {
    close();
    const bool read_only = access == Access::Read || access == Access::ReadExclusive;
    // Without O_NONBLOCK a name that stands for a pipe would hold the open
    // until a writer comes; for regular files the flag changes nothing.
    int flags = (read_only ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NONBLOCK;
    if (access == Access::WriteCreate) flags |= O_CREAT;
    // Never through a link: the name may lie in a folder others can write to.
    if (access == Access::CreateNew) flags |= O_CREAT | O_EXCL | O_NOFOLLOW;
    const int lock = lock_kind(access);

    // Each pass loses only to a replacement of the file by another process,
    // which takes that process a whole save; a bound keeps a path that keeps
    // changing for another reason from holding the engine forever.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        // The mode matters only when the flags create the file, and the umask still cuts it down.
        const int fd = retry_on_signal([&] { return ::open(path.c_str(), flags, 0666); });
        if (fd < 0) return false;
        struct stat st;
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return false;
        }
        if (retry_on_signal([&] { return ::flock(fd, lock); }) != 0) {
            // A file system without locks: the file is still usable.
            fd_ = fd;
            return true;
        }
        // The path may have been given a new file while flock waited. If the lock is on inode 70
        // and the path now names 71, it keeps nobody off the new file, so this descriptor is
        // closed and the path opened again.
        if (same_file(fd, path)) {
            fd_ = fd;
            return true;
        }
        ::close(fd);
    }
    return false;
}

void LockedFile::close() {
    if (fd_ >= 0) ::close(fd_);  // releases the lock
    fd_ = -1;
}

void LockedFile::unlock() {
    if (fd_ >= 0) ::flock(fd_, LOCK_UN);
}

void LockedFile::relock(Access access) {
    // A file system without locks leaves the file usable unlocked, as open does.
    if (fd_ >= 0) retry_on_signal([&] { return ::flock(fd_, lock_kind(access)); });
}

int64_t LockedFile::size() const {
    struct stat st;
    return fd_ >= 0 && ::fstat(fd_, &st) == 0 ? int64_t(st.st_size) : -1;
}

// pread may return less than asked, so the loop goes on behind the bytes it got. Zero means the
// end of the file and must fail here, or the loop would never end.
bool LockedFile::read_at(void* buffer, size_t bytes, int64_t offset) const {
    char* p = static_cast<char*>(buffer);
    while (bytes) {
        const ssize_t n = retry_on_signal([&] { return ::pread(fd_, p, bytes, off_t(offset)); });
        if (n <= 0) return false;
        p += n;
        bytes -= size_t(n);
        offset += n;
    }
    return true;
}

// After a failure, the earlier part of the data may already be in the file.
bool LockedFile::write_at(const void* buffer, size_t bytes, int64_t offset) {
    const char* p = static_cast<const char*>(buffer);
    while (bytes) {
        const ssize_t n = retry_on_signal([&] { return ::pwrite(fd_, p, bytes, off_t(offset)); });
        if (n <= 0) return false;
        p += n;
        bytes -= size_t(n);
        offset += n;
    }
    return true;
}

// An equal size is accepted and a smaller one refused, so that growing does not cut off data.
bool LockedFile::grow(int64_t new_size) {
    // ftruncate sets the new size at once; fallocate may raise it in steps.
    return new_size >= size() && retry_on_signal([&] { return ::ftruncate(fd_, off_t(new_size)); }) == 0;
}

bool LockedFile::truncate(int64_t new_size) {
    return retry_on_signal([&] { return ::ftruncate(fd_, off_t(new_size)); }) == 0;
}

bool LockedFile::store_words(int64_t first, size_t stride, const uint64_t* words, size_t count) {
    if (!count) return true;
    const int64_t page = ::sysconf(_SC_PAGESIZE);
    // mmap takes only page-aligned offsets, so the mapping begins at the page that holds first.
    // With 4096-byte pages, first 5000, stride 16 and count 3, start is 4096, length is 5000 + 32
    // + 8 - 4096 = 944, and base lies 904 bytes into the mapping.
    const int64_t start = first / page * page;
    const size_t length = size_t(first + int64_t((count - 1) * stride) + 8 - start);
    // A shared writable mapping needs a descriptor open for both reading and writing, so this
    // fails on a file opened with Read or ReadExclusive.
    void* map = ::mmap(nullptr, length, PROT_WRITE, MAP_SHARED, fd_, off_t(start));
    if (map == MAP_FAILED) return false;
    char* base = static_cast<char*>(map) + (first - start);
    for (size_t i = 0; i < count; ++i) {
        // One instruction: a signal, even SIGKILL, comes before or after it,
        // and a fault on either page stores nothing before the retry.
        char* at = base + i * stride;
        asm volatile("movq %1, %0" : "=m"(*reinterpret_cast<char(*)[8]>(at)) : "r"(words[i]) : "memory");
    }
    return ::munmap(map, length) == 0;
}

bool LockedFile::sync() {
    return retry_on_signal([&] { return ::fdatasync(fd_); }) == 0;
}

unsigned LockedFile::permissions() const {
    struct stat st;
    // The mask drops the file type bits: 0100600 becomes 0600.
    return fd_ >= 0 && ::fstat(fd_, &st) == 0 ? unsigned(st.st_mode & 07777) : 0644u;
}

bool LockedFile::set_permissions(unsigned bits) { return ::fchmod(fd_, mode_t(bits)) == 0; }

bool LockedFile::has_name(const std::string& path) const { return fd_ >= 0 && same_file(fd_, path); }

FileReader::FileReader(const LockedFile& file, size_t buffer_bytes) : file_(file), buffer_(buffer_bytes) {}

// An empty buffer makes the next read refill, and refill then adds zero to the offset set here.
void FileReader::seek(int64_t offset) {
    buffer_offset_ = offset;
    filled_ = used_ = 0;
}

// Must be called only when used_ equals filled_: the step over filled_ bytes would otherwise skip
// unread ones.
bool FileReader::refill() {
    buffer_offset_ += int64_t(filled_);
    filled_ = used_ = 0;
    const int64_t left = file_.size() - buffer_offset_;
    if (left <= 0) return false;
    // read_at fails on a short transfer, so the last request is cut to what is left: 2500 bytes
    // through a 1000-byte buffer arrive as 1000, 1000 and 500.
    const size_t want = size_t(std::min<int64_t>(left, int64_t(buffer_.size())));
    if (!file_.read_at(buffer_.data(), want, buffer_offset_)) return false;
    filled_ = want;
    return true;
}

// When this returns false, the bytes before the end have already been copied and consumed.
bool FileReader::read(void* into, size_t bytes) {
    char* out = static_cast<char*>(into);
    while (bytes) {
        if (used_ == filled_ && !refill()) return false;
        const size_t n = std::min(bytes, filled_ - used_);
        std::memcpy(out, buffer_.data() + used_, n);
        used_ += n;
        out += n;
        bytes -= n;
    }
    return true;
}

// A line that crosses the end of the buffer is joined from several pieces. For a file holding
// "ab", a line feed and "cd", the calls give "ab", then "cd" because any is set, then false.
bool FileReader::read_line(std::string& line) {
    line.clear();
    bool any = false;
    for (;;) {
        if (used_ == filled_ && !refill()) return any;
        any = true;
        const char* begin = buffer_.data() + used_;
        const size_t left = filled_ - used_;
        const void* newline = std::memchr(begin, '\n', left);
        const size_t n = newline ? size_t(static_cast<const char*>(newline) - begin) : left;
        line.append(begin, n);
        used_ += n;
        if (newline) {
            ++used_;
            return true;
        }
    }
}

std::optional<FileIdentity> file_identity(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileIdentity{uint64_t(st.st_dev), uint64_t(st.st_ino)};
}

std::optional<std::string> real_path(const std::string& path) {
    // With a null second argument realpath allocates the result, which must go back through free.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return std::nullopt;
    std::string out(resolved);
    std::free(resolved);
    return out;
}

std::optional<std::string> regular_file_start(const std::string& path, size_t bytes) {
    const int fd =
        retry_on_signal([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW); });
    if (fd < 0) return std::nullopt;
    std::optional<std::string> start;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        std::string read(bytes, '\0');
        size_t got = 0;
        ssize_t n = 1;
        // Starting n at 1 lets the loop begin. Ending on 0 means a file shorter than bytes, whose
        // content is kept; a negative n leaves start empty.
        while (got < bytes && n > 0) {
            n = retry_on_signal([&] { return ::pread(fd, read.data() + got, bytes - got, off_t(got)); });
            if (n > 0) got += size_t(n);
        }
        if (n >= 0) {
            read.resize(got);
            start = std::move(read);
        }
    }
    ::close(fd);
    return start;
}

bool is_regular_file(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int64_t regular_file_size(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? int64_t(st.st_size) : -1;
}

bool remove_file(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool rename_file(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0;
}

// Unlike rename, link fails when the new name already exists, so it does not replace a file.
bool link_file(const std::string& existing, const std::string& new_name) {
    return ::link(existing.c_str(), new_name.c_str()) == 0;
}

bool sync_parent_directory(const std::string& path) {
    const std::string parent = directory_part(path);
    // With no parent part, a separator at position 0 means the root directory, and otherwise the
    // name lies in the current one.
    const char* dir = !parent.empty() ? parent.c_str() : last_path_separator(path) == 0 ? "/" : ".";
    const int fd = retry_on_signal([&] { return ::open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd < 0) return false;
    const bool ok = retry_on_signal([&] { return ::fsync(fd); }) == 0;
    ::close(fd);
    return ok;
}

}  // namespace Tavrek
