#include "cli/save_place.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "cli/messages.h"

namespace {

std::string folderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A folder that is there but makes no files (/proc, say) refuses them with "no such file".
std::string creationCause(int err) { return err == ENOENT ? "ide nem menthetö file" : writeCause(err); }

}  // namespace

std::string savePlaceProblem(const std::string& path, bool replace) {
    struct stat st;
    bool named = lstat(path.c_str(), &st) == 0;
    if (named && !replace) return std::string(fileExistsText);
    // The file a link names is the one saved; its folder is the one written.
    char real[PATH_MAX];
    bool exists = named && stat(path.c_str(), &st) == 0;
    std::string folder = folderOf(exists && realpath(path.c_str(), real) ? std::string(real) : path);
    struct stat dir;
    if (stat(folder.c_str(), &dir) != 0) {
        if (errno == ENOENT) return "nincs ilyen könyvtár";
        return writeCause(errno == ENOTDIR ? ENOTDIR : errno);
    }
    if (!S_ISDIR(dir.st_mode)) return writeCause(ENOTDIR);
    if (exists && S_ISDIR(st.st_mode)) return writeCause(EISDIR);
    // A device or a pipe is written in place, as it is.
    if (exists && !S_ISREG(st.st_mode)) return {};
    if (exists && faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return writeCause(errno);
    // The save writes a temporary beside the file first; it is tried once, as it will be.
    std::string probe = folder + "/.zevlon7-XXXXXX";
    int fd = mkstemp(probe.data());
    if (fd >= 0) {
        close(fd);
        unlink(probe.c_str());
        return {};
    }
    // A file that may be written in a folder that may not is overwritten in place.
    if (exists && (errno == EACCES || errno == EPERM)) return {};
    return creationCause(errno);
}

std::string saveFailureCause(const std::string& path, int err) {
    if (err == EEXIST) return std::string(fileExistsText);
    struct stat st;
    if (err == ENXIO && stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) return "FIFO, nincs olvasója";
    if (err == ENOENT && stat(folderOf(path).c_str(), &st) == 0) return creationCause(err);
    return writeCause(err);
}
