#include "platform/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace Tavrek {

namespace {

// A descriptor of a regular file opened for reading, or -1. The type is
// taken from the open descriptor, so nothing can be swapped in between; the
// open itself must not block, since opening a named pipe for reading waits
// for a writer (and some devices wait as well). On a regular file
// O_NONBLOCK changes nothing.
int open_regular(const std::string& path, std::uint64_t* size) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    if (size) *size = std::uint64_t(st.st_size);
    return fd;
}

}  // namespace

bool is_readable_regular_file(const std::string& path) {
    const int fd = open_regular(path, nullptr);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

MappableFile::MappableFile(const std::string& path) { fd_ = open_regular(path, &size_); }

MappableFile::~MappableFile() {
    if (fd_ >= 0) ::close(fd_);
}

FileView MappableFile::map(int& error) const {
    error = 0;
    if (fd_ < 0) {
        error = EBADF;
        return {};
    }
    // mmap refuses an empty range; a zero-length file has nothing to map.
    if (size_ == 0) {
        error = EINVAL;
        return {};
    }
    void* p = ::mmap(nullptr, std::size_t(size_), PROT_READ, MAP_SHARED, fd_, 0);
    if (p == MAP_FAILED) {
        error = errno;
        return {};
    }
    // Probes touch a few blocks scattered over the file: read-ahead would
    // only fetch pages nobody asks for.
    ::madvise(p, std::size_t(size_), MADV_RANDOM);
    return {static_cast<const unsigned char*>(p), std::size_t(size_)};
}

void unmap_view(FileView& view) {
    if (view.data) ::munmap(const_cast<unsigned char*>(view.data), view.size);
    view = {};
}

}  // namespace Tavrek
