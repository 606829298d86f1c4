#include "programs/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <optional>

namespace {

std::string directoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The file a chain of symbolic links ends at (which need not exist yet).
std::optional<std::string> followLinks(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::string link(size_t(st.st_size > 0 ? st.st_size : 256) + 1, '\0');
        ssize_t n = readlink(path.c_str(), link.data(), link.size());
        if (n < 0 || size_t(n) >= link.size()) return std::nullopt;
        link.resize(size_t(n));
        path = link.front() == '/' ? link : directoryOf(path) + "/" + link;
    }
    return std::nullopt;
}

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(size_t(n));
    }
    return true;
}

bool syncDirectory(const std::string& dir) {
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = fsync(fd) == 0;
    return close(fd) == 0 && ok;
}

bool writeInPlace(const std::string& path, std::string_view contents) {
    // Without waiting: a pipe with no reader is a failure, not a hang.
    int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = writeAll(fd, contents);
    return close(fd) == 0 && ok;
}

mode_t newFileMode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

bool replaceFileContents(const std::string& path, std::string_view contents) {
    std::optional<std::string> target = followLinks(path);
    if (!target) return false;

    struct stat st;
    bool exists = stat(target->c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) return writeInPlace(*target, contents);
    // The rename needs only the directory's permission; a file its owner made read-only stays as it is.
    if (exists && faccessat(AT_FDCWD, target->c_str(), W_OK, AT_EACCESS) != 0) return false;
    mode_t mode = exists ? (st.st_mode & 07777) : newFileMode();

    std::string dir = directoryOf(*target);
    std::string temp = *target + ".XXXXXX";
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = fchmod(fd, mode) == 0 && writeAll(fd, contents) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temp.c_str(), target->c_str()) == 0;
    if (!ok) {
        unlink(temp.c_str());
        return false;
    }
    // The new contents are in place; a directory that cannot be synced still reports the failure.
    return syncDirectory(dir);
}
