#include "programs/file_replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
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

bool isTemporaryName(std::string_view name) {
    const std::string_view stem = temporaryName.substr(0, temporaryName.find('X'));
    if (name.size() != temporaryName.size() || name.substr(0, stem.size()) != stem) return false;
    for (char c : name.substr(stem.size()))
        if (!(c >= '0' && c <= '9') && !(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z')) return false;
    return true;
}

// Removes the temporaries that saves killed before their end left in the folder. One that a save
// is still writing is locked and stays; so does a name that meanwhile is another file.
void removeLeftTemporaries(DIR* folder) {
    const int dirFd = dirfd(folder);
    while (const dirent* entry = readdir(folder)) {
        if (!isTemporaryName(entry->d_name)) continue;
        int fd = openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat held, named;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
            fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
            named.st_ino == held.st_ino)
            unlinkat(dirFd, entry->d_name, 0);
        close(fd);
    }
}

// Where a file may be added but none renamed or removed (chattr +a).
bool isAppendOnly(DIR* folder) {
    int flags = 0;
    return ioctl(dirfd(folder), FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_APPEND_FL) != 0;
}

// A new temporary beside the file, locked until every descriptor of it is closed, so that no other
// save's clean-up takes it.
int makeTemporary(const std::string& dir, std::string& temp) {
    for (int tries = 0; tries < 3; ++tries) {
        temp = dir + "/" + std::string(temporaryName);
        int fd = mkostemp(temp.data(), O_CLOEXEC);
        if (fd < 0) return -1;
        flock(fd, LOCK_EX);
        // Taken by a clean-up between its making and the lock: another one.
        struct stat st;
        if (fstat(fd, &st) == 0 && st.st_nlink > 0) return fd;
        close(fd);
    }
    errno = EAGAIN;
    return -1;
}

// Fills `out` by `get` (a call of the *xattr family given a buffer and its size), growing it until
// the result fits; false when the call fails otherwise.
template <typename Get>
bool readWhole(std::string& out, Get get) {
    for (;;) {
        ssize_t size = get(nullptr, 0);
        if (size < 0) return false;
        out.resize(size_t(size));
        ssize_t n = get(out.data(), out.size());
        if (n >= 0) {
            out.resize(size_t(n));
            return true;
        }
        if (errno != ERANGE) return false;
    }
}

// The names of a file's extended attributes, each ended by a 0; none where the file system keeps none.
template <typename List>
bool attributeNames(std::string& names, List list) {
    if (readWhole(names, list)) return true;
    names.clear();
    return errno == ENOTSUP;
}

bool hasName(const std::string& names, const char* name) {
    for (size_t at = 0; at < names.size(); at += std::string_view(names.c_str() + at).size() + 1)
        if (std::string_view(names.c_str() + at) == name) return true;
    return false;
}

// Gives the temporary `to` the extended attributes of the file at `from`, its ACL among them (an
// access ACL is the attribute system.posix_acl_access), and takes away those it got that the file
// has not (an ACL inherited from the folder). False when one cannot be given or taken.
bool copyAttributes(const std::string& from, int to) {
    std::string fromNames, toNames;
    if (!attributeNames(fromNames, [&](char* b, size_t n) { return llistxattr(from.c_str(), b, n); }) ||
        !attributeNames(toNames, [&](char* b, size_t n) { return flistxattr(to, b, n); }))
        return false;
    for (size_t at = 0; at < fromNames.size(); at += std::string_view(fromNames.c_str() + at).size() + 1) {
        const char* name = fromNames.c_str() + at;
        std::string value, present;
        if (!readWhole(value, [&](char* b, size_t n) { return lgetxattr(from.c_str(), name, b, n); })) return false;
        // A label the temporary already has (SELinux gives one) need not, and may not, be set again.
        if (readWhole(present, [&](char* b, size_t n) { return fgetxattr(to, name, b, n); }) && present == value)
            continue;
        if (fsetxattr(to, name, value.data(), value.size(), 0) != 0) return false;
    }
    for (size_t at = 0; at < toNames.size(); at += std::string_view(toNames.c_str() + at).size() + 1) {
        const char* name = toNames.c_str() + at;
        if (!hasName(fromNames, name) && fremovexattr(to, name) != 0) return false;
    }
    return true;
}

// Writing takes the set-user-ID and set-group-ID bits away from a writer who lacks the right to
// keep them; the owner may set them again.
void keepMode(int fd, const struct stat& before) {
    struct stat now;
    if (fstat(fd, &now) == 0 && (now.st_mode & 07777) != (before.st_mode & 07777)) fchmod(fd, before.st_mode & 07777);
}

// The whole contents over the file from its start, then the rest of the old contents cut off and
// the file synced. Without waiting: a pipe with no reader is a failure, not a hang. With `only`,
// just that file, and only while it has no other name, is written, never one a link leads to.
bool overwriteInPlace(const std::string& path, std::string_view contents, const struct stat* only = nullptr) {
    int fd = only ? open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW)
                  : open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0;
    if (ok && only)
        ok = S_ISREG(st.st_mode) && st.st_dev == only->st_dev && st.st_ino == only->st_ino && st.st_nlink == 1;
    ok = ok && writeAll(fd, contents);
    // A device has no length to cut and need not sync.
    if (ok && S_ISREG(st.st_mode)) {
        ok = ftruncate(fd, off_t(contents.size())) == 0;
        if (ok) keepMode(fd, st);
        ok = ok && fsync(fd) == 0;
    }
    return close(fd) == 0 && ok;
}

// A file that is not there yet, written where no temporary could be renamed: a failure leaves it
// short, since such a folder lets nothing be removed.
bool writeNewFile(const std::string& path, std::string_view contents) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = writeAll(fd, contents) && fsync(fd) == 0;
    return close(fd) == 0 && ok;
}

mode_t newFileMode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

enum class Filled { yes, no, needsInPlace };

// The temporary with the old file's owner, group, attributes and mode (or a new file's mode), and
// the contents. Until the mode is given it has 0600, narrower than the file's.
Filled fillTemporary(int fd, const struct stat* old, const std::string& oldPath, std::string_view contents) {
    if (old) {
        struct stat made;
        if (fstat(fd, &made) != 0) return Filled::no;
        if ((made.st_uid != old->st_uid || made.st_gid != old->st_gid) && fchown(fd, old->st_uid, old->st_gid) != 0)
            return errno == EPERM ? Filled::needsInPlace : Filled::no;
        // Before the mode: the mode alone would give the owning group the ACL's mask.
        if (!copyAttributes(oldPath, fd)) return Filled::needsInPlace;
    }
    if (!writeAll(fd, contents)) return Filled::no;
    // After the owner, whose change clears the set-id bits, and after the writing, which may too.
    if (fchmod(fd, old ? old->st_mode & 07777 : newFileMode()) != 0) return Filled::no;
    return fsync(fd) == 0 ? Filled::yes : Filled::no;
}

}  // namespace

bool replaceFileContents(const std::string& path, std::string_view contents, LinkRule links) {
    const bool follow = links == LinkRule::follow;
    std::optional<std::string> target = follow ? followLinks(path) : path;
    if (!target) return false;

    struct stat st;
    const bool named = lstat(target->c_str(), &st) == 0;
    // Under LinkRule::replace a symbolic link is a name to put the file in, nothing more.
    const bool exists = named && !S_ISLNK(st.st_mode);
    if (exists && !S_ISREG(st.st_mode)) return follow && overwriteInPlace(*target, contents);
    // The rename needs only the directory's permission; a file its owner made read-only stays as it is.
    if (exists && faccessat(AT_FDCWD, target->c_str(), W_OK, AT_EACCESS) != 0) return false;
    // A rename would leave the other names on the old contents.
    if (follow && exists && st.st_nlink > 1) return overwriteInPlace(*target, contents);
    const auto inPlace = [&] { return exists && overwriteInPlace(*target, contents, follow ? nullptr : &st); };

    const std::string dir = directoryOf(*target);
    if (DIR* folder = opendir(dir.c_str())) {
        const bool appendOnly = isAppendOnly(folder);
        if (!appendOnly) removeLeftTemporaries(folder);
        closedir(folder);
        // There a temporary could be neither renamed nor removed, but a file can be written.
        if (appendOnly) return exists ? inPlace() : !named && writeNewFile(*target, contents);
    }

    std::string temp;
    int fd = makeTemporary(dir, temp);
    if (fd < 0) {
        // A folder the saver may not write can still hold a file the saver may.
        return (errno == EACCES || errno == EPERM) && inPlace();
    }
    // A second descriptor keeps the lock from the close, which reports a failed write, to the rename.
    const int lock = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    const Filled filled = fillTemporary(fd, exists ? &st : nullptr, *target, contents);
    const bool closed = close(fd) == 0;
    const bool renamed = filled == Filled::yes && closed && rename(temp.c_str(), target->c_str()) == 0;
    // The file holds the new contents; a directory that cannot be synced does not undo that.
    if (renamed) syncDirectory(dir);
    else unlink(temp.c_str());
    if (lock >= 0) close(lock);
    return renamed || (filled == Filled::needsInPlace && inPlace());
}
