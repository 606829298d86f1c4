#include "device/uucp_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The name by which locks know a device: the last part of the device's own path.
std::string deviceName(const std::string& devicePath) {
    char real[PATH_MAX];
    std::string path = realpath(devicePath.c_str(), real) ? std::string(real) : devicePath;
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether `n` bytes are a number as text: digits, blanks and a line end only.
bool isNumberText(const char* text, ssize_t n) {
    for (ssize_t i = 0; i < n; ++i)
        if (text[i] != ' ' && text[i] != '\n' && (text[i] < '0' || text[i] > '9')) return false;
    return true;
}

// The process number a lock file holds, 0 when it holds none: ASCII as written today, or the
// binary int of older programs. Four bytes that are not all digits, blanks or a line end are that
// int: a process number's high byte is 0, which no text holds, whatever its low byte looks like.
pid_t holderOf(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[32] = {};
    ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n == ssize_t(sizeof(int)) && !isNumberText(text, n)) {
        int binary;
        std::memcpy(&binary, text, sizeof binary);
        return binary > 0 ? pid_t(binary) : 0;
    }
    if (n <= 0) return 0;
    long pid = std::strtol(text, nullptr, 10);
    return pid > 0 && pid <= INT_MAX ? pid_t(pid) : 0;
}

bool isAlive(pid_t pid) { return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM); }

// Writes our lock whole into a temporary and gives it the lock's name only where there is none,
// so that no one ever reads a lock half written. 0 when made, else the errno.
int makeLock(const std::string& folder, const std::string& path) {
    std::string temp = folder + "/LTMP.XXXXXX";
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return errno;
    char text[16];
    int length = std::snprintf(text, sizeof text, "%10d\n", int(getpid()));
    bool written = fchmod(fd, 0644) == 0 && write(fd, text, size_t(length)) == length;
    int err = errno;
    close(fd);
    bool linked = written && link(temp.c_str(), path.c_str()) == 0;
    if (written) err = linked ? 0 : errno;
    unlink(temp.c_str());
    return err;
}

// Opens the note at `path` for writing, making it when there is none. Another user's note is
// opened too: the lock folder's sticky bit keeps it from being removed by anyone but its maker, so
// every user tells a cut and a rest in the same note. Only a regular file is written, and a FIFO
// planted in its place cannot hold the program up. Async-signal-safe; -1 when there is none to write.
int openNote(const std::string& path) noexcept {
    if (path.empty()) return -1;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 2; ++attempt) {
        fd = open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0 || errno != ENOENT) break;
        fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
        if (fd >= 0) fchmod(fd, 0666);  // whatever the umask
        else if (errno != EEXIST) break;
    }
    struct stat st;
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        close(fd);
        fd = -1;
    }
    return fd;
}

// A note that holds a byte tells of a cut since its time of writing; an empty one, of a unit at rest.
bool touchNote(const std::string& path) noexcept {
    int fd = openNote(path);
    if (fd < 0) return false;
    bool written = ftruncate(fd, 0) == 0 && write(fd, "\n", 1) == 1;
    close(fd);
    return written;
}

// Removes the note, or where it is another user's, empties it; whether it tells of no cut now.
bool clearNote(const std::string& path) noexcept {
    if (unlink(path.c_str()) == 0 || errno == ENOENT) return true;
    if (errno != EPERM && errno != EACCES) return false;
    int fd = openNote(path);
    if (fd < 0) return false;
    bool emptied = ftruncate(fd, 0) == 0;
    close(fd);
    return emptied;
}

bool before(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

}  // namespace

UucpLock::Take UucpLock::take(const std::string& folder, const std::string& devicePath, const timespec* deviceMade) {
    return takeNamed(folder, deviceName(devicePath), deviceMade);
}

UucpLock::Take UucpLock::takeNamed(const std::string& folder, const std::string& name, const timespec* deviceMade) {
    release();
    staleFound_ = false;
    path_ = folder + "/LCK.." + name;
    notePath_ = folder + "/zevlon7.." + name;
    noted_ = false;
    for (int attempt = 0; attempt < 3; ++attempt) {
        int err = makeLock(folder, path_);
        if (err == 0) {
            held_ = true;
            return Take::taken;
        }
        if (err != EEXIST) {
            // No lock of ours; but a live holder's is still honoured.
            struct stat st;
            if (lstat(path_.c_str(), &st) == 0 && !(deviceMade && before(st.st_mtim, *deviceMade))) {
                if (isAlive(holderOf(path_))) return Take::heldByOther;
                staleFound_ = true;
            }
            return Take::unlocked;
        }
        struct stat st;
        if (lstat(path_.c_str(), &st) != 0) continue;  // let go of in the meantime
        bool earlierDevice = deviceMade && before(st.st_mtim, *deviceMade);
        if (!earlierDevice && isAlive(holderOf(path_))) return Take::heldByOther;
        if (!earlierDevice) staleFound_ = true;
        if (unlink(path_.c_str()) != 0 && errno != ENOENT) return Take::unlocked;
    }
    return Take::heldByOther;
}

void UucpLock::release() {
    if (held_ && holderOf(path_) == getpid()) unlink(path_.c_str());
    held_ = false;
}

std::optional<timespec> UucpLock::cutShortSince(const timespec* deviceMade) {
    struct stat st;
    if (notePath_.empty() || lstat(notePath_.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0)
        return std::nullopt;
    // A note of an earlier device of the name has done its work.
    if (deviceMade && before(st.st_mtim, *deviceMade)) {
        clearNote(notePath_);
        return std::nullopt;
    }
    return st.st_mtim;
}

bool UucpLock::noteCutShort() {
    noted_ = touchNote(notePath_) || noted_;
    return noted_;
}

void UucpLock::noteCutShortForSignal() const noexcept { touchNote(notePath_); }

void UucpLock::clearCutShort() {
    if (!notePath_.empty() && (noted_ || cutShortSince())) clearNote(notePath_);
    noted_ = false;
}

void UucpLock::releaseForSignal() const noexcept {
    if (held_) unlink(path_.c_str());
}
