#pragma once
// Bytes in an anonymous in-memory file, reachable by a path: readers that take a path read the
// fuzzer's bytes without touching the disk, and nothing is left behind.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class MemoryFile {
public:
    explicit MemoryFile(std::string_view bytes);
    ~MemoryFile();
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    const std::string& path() const { return path_; }
    // What the file holds now, written by whoever opened the path.
    std::string contents() const;

private:
    int fd_;
    std::string path_;
};
