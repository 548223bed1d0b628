// Read-only whole-file mappings, for data files that are read in place
// (the tablebases): open, take the size, map, release.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Tavrek {

// A mapped view: the file's bytes from data to data + size.
struct FileView {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
};

// Whether path names a regular file that can be opened for reading; a
// directory, a named pipe or a device of that name does not count. Never
// waits, whatever the path names.
bool is_readable_regular_file(const std::string& path);

// A file opened for mapping. Not open when the path cannot be opened for
// reading or is not a regular file; opening never waits.
class MappableFile {
public:
    explicit MappableFile(const std::string& path);
    ~MappableFile();
    MappableFile(const MappableFile&) = delete;
    MappableFile& operator=(const MappableFile&) = delete;

    bool is_open() const { return fd_ >= 0; }
    std::uint64_t size() const { return size_; }

    // Maps the whole file read-only, advised for random access. On failure
    // the view is empty and error holds the system's error number. The view
    // stays valid after the file is closed, until unmap_view.
    FileView map(int& error) const;

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

// Releases a view from MappableFile::map; an empty view is ignored.
void unmap_view(FileView& view);

}  // namespace Tavrek
