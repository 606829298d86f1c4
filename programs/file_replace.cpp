#include "programs/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <optional>

namespace {

// Hidden from the "*.dat" list, and short whatever the name of the file saved.
constexpr std::string_view temporaryName = ".zevlon7-XXXXXX";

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

void syncDirectory(const std::string& dir) {
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// The whole contents over the file from its start, then the rest of the old contents cut off and
// the file synced. Without waiting: a pipe with no reader is a failure, not a hang.
bool overwriteInPlace(const std::string& path, std::string_view contents) {
    int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && writeAll(fd, contents);
    // A device has no length to cut and need not sync.
    if (ok && S_ISREG(st.st_mode)) ok = ftruncate(fd, off_t(contents.size())) == 0 && fsync(fd) == 0;
    return close(fd) == 0 && ok;
}

mode_t newFileMode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

enum class Filled { yes, no, needsInPlace };

// The temporary with the old file's owner, group and mode (or a new file's mode), and the contents.
Filled fillTemporary(int fd, const struct stat* old, std::string_view contents) {
    if (old) {
        struct stat made;
        if (fstat(fd, &made) != 0) return Filled::no;
        if ((made.st_uid != old->st_uid || made.st_gid != old->st_gid) && fchown(fd, old->st_uid, old->st_gid) != 0)
            return errno == EPERM ? Filled::needsInPlace : Filled::no;
    }
    // After the owner: a change of owner clears the set-id bits.
    if (fchmod(fd, old ? old->st_mode & 07777 : newFileMode()) != 0) return Filled::no;
    return writeAll(fd, contents) && fsync(fd) == 0 ? Filled::yes : Filled::no;
}

// Gives `temp` the name `target` unless something has it; the temporary is gone afterwards either way.
bool placeWithoutReplacing(const std::string& temp, const std::string& target) {
    if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the exclusive rename: a second name made only where there is none.
    bool linked = link(temp.c_str(), target.c_str()) == 0;
    int err = errno;
    unlink(temp.c_str());
    errno = err;
    return linked;
}

}  // namespace

bool replaceFileContents(const std::string& path, std::string_view contents) {
    std::optional<std::string> target = followLinks(path);
    if (!target) return false;

    struct stat st;
    const bool exists = stat(target->c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) return overwriteInPlace(*target, contents);
    // The rename needs only the directory's permission; a file its owner made read-only stays as it is.
    if (exists && faccessat(AT_FDCWD, target->c_str(), W_OK, AT_EACCESS) != 0) return false;
    // A rename would leave the other names on the old contents.
    if (exists && st.st_nlink > 1) return overwriteInPlace(*target, contents);

    const std::string dir = directoryOf(*target);
    std::string temp = dir + "/" + std::string(temporaryName);
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        // A folder the saver may not write can still hold a file the saver may.
        return exists && (errno == EACCES || errno == EPERM) && overwriteInPlace(*target, contents);
    }
    Filled filled = fillTemporary(fd, exists ? &st : nullptr, contents);
    bool closed = close(fd) == 0;
    if (filled == Filled::yes && closed && rename(temp.c_str(), target->c_str()) == 0) {
        // The file holds the new contents; a directory that cannot be synced does not undo that.
        syncDirectory(dir);
        return true;
    }
    unlink(temp.c_str());
    return filled == Filled::needsInPlace && overwriteInPlace(*target, contents);
}

bool createFileContents(const std::string& path, std::string_view contents) {
    const std::string dir = directoryOf(path);
    std::string temp = dir + "/" + std::string(temporaryName);
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool filled = fillTemporary(fd, nullptr, contents) == Filled::yes;
    int err = errno;
    bool closed = close(fd) == 0;
    if (filled && closed && placeWithoutReplacing(temp, path)) {
        syncDirectory(dir);
        return true;
    }
    if (filled && closed) err = errno;
    unlink(temp.c_str());
    errno = err;
    return false;
}
