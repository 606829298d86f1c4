#include "device/terminal_use.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>

namespace {

constexpr unsigned ttyAuxMajor = 5;  // /dev/tty is 5:0, /dev/console 5:1

bool sameTerminal(int fd, dev_t device) {
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == device;
}

// The kernel knows which session a terminal belongs to, but tells it only to that session. A new
// session may take a terminal for its own only when no session has it, so a child that starts one
// and asks tells the answer; ending at once, it gives the terminal up again.
bool isSomeSessionsTerminal(int fd) {
    pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        if (setsid() < 0) _exit(2);
        _exit(ioctl(fd, TIOCSCTTY, 0) == 0 ? 0 : errno == EPERM ? 1 : 2);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

}  // namespace

bool isTerminalInUse(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
    if (major(st.st_rdev) == ttyAuxMajor && minor(st.st_rdev) <= 1) return true;
    for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream)
        if (sameTerminal(stream, st.st_rdev)) return true;
    return isSomeSessionsTerminal(fd);
}
