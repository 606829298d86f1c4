#include "device/terminal_use.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

constexpr unsigned ttyAuxMajor = 5;  // /dev/tty is 5:0, /dev/console 5:1

bool sameTerminal(int fd, dev_t device) {
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == device;
}

// The controlling terminal in a /proc/PID/stat line: the 7th field, after the name in brackets
// (which may hold blanks and brackets itself); 0 for none.
dev_t controllingTerminal(std::string_view stat) {
    size_t close = stat.rfind(')');
    if (close == std::string_view::npos) return 0;
    std::string rest(stat.substr(close + 1));
    // state, ppid, pgrp, session, tty_nr
    char* p = rest.data();
    for (int field = 0; field < 4; ++field) {
        while (*p == ' ') ++p;
        while (*p && *p != ' ') ++p;
    }
    long ttyNr = std::strtol(p, nullptr, 10);
    if (ttyNr <= 0) return 0;
    unsigned long nr = static_cast<unsigned long>(ttyNr);
    return makedev((nr >> 8) & 0xfff, (nr & 0xff) | ((nr >> 12) & 0xfff00));
}

bool isSomeSessionsTerminal(dev_t device, const std::string& procRoot) {
    DIR* dir = opendir(procRoot.c_str());
    if (!dir) return false;
    bool found = false;
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
        std::string path = procRoot + "/" + e->d_name + "/stat";
        int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        char text[1024];
        ssize_t n = read(fd, text, sizeof text - 1);
        close(fd);
        if (n > 0 && controllingTerminal(std::string_view(text, size_t(n))) == device) {
            found = true;
            break;
        }
    }
    closedir(dir);
    return found;
}

}  // namespace

bool isTerminalInUse(int fd, const std::string& procRoot) {
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
    if (major(st.st_rdev) == ttyAuxMajor && minor(st.st_rdev) <= 1) return true;
    for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream)
        if (sameTerminal(stream, st.st_rdev)) return true;
    return isSomeSessionsTerminal(st.st_rdev, procRoot);
}
