/*
 * Backs the bytes with a memfd whose path works only while this object keeps the descriptor open.
 */
#include "fuzz/memory_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include "fuzz/fuzz_check.h"

MemoryFile::MemoryFile(std::string_view bytes) : fd_(memfd_create("fuzz-input", 0)) {
    FUZZ_CHECK(fd_ >= 0);
    for (size_t done = 0; done < bytes.size();) {
        // A write may take fewer bytes than asked, so the next resumes at `done`.
        ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
        FUZZ_CHECK(n > 0);
        done += size_t(n);
    }
    path_ = "/proc/self/fd/" + std::to_string(fd_);
}

MemoryFile::~MemoryFile() { close(fd_); }

std::string MemoryFile::contents() const {
    std::string out;
    char buffer[4096];
    for (off_t at = 0;;) {
        // Reads from 0 although the constructor's writes left the descriptor's offset at the end.
        ssize_t n = pread(fd_, buffer, sizeof buffer, at);
        FUZZ_CHECK(n >= 0);
        if (n == 0) return out;
        out.append(buffer, size_t(n));
        at += n;
    }
}
