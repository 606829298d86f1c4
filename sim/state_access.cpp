#include "sim/state_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

std::string stateFileProblem(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
        // A pipe or a device would hang the load or never keep what is saved.
        if (!S_ISREG(st.st_mode)) return "not a regular file";
        int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return std::string("cannot be read: ") + std::strerror(errno);
        close(fd);
    } else if (errno != ENOENT) {
        return std::strerror(errno);
    }
    // The save writes the new state beside the file first; try that once, as it will.
    std::string beside = path + ".new";
    int fd = open(beside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return std::string("cannot be written: ") + std::strerror(errno);
    close(fd);
    unlink(beside.c_str());
    return {};
}
