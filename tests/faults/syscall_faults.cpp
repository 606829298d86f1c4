/*
 * Puts its own definitions of the C library's file calls in front of the real ones, so that a call
 * made in this program lands here first. While a plan is armed, a call is logged and counted, may
 * stop the process, and then either returns -1 with the planned errno or goes on to the next
 * definition, which dlsym finds on the first use. The flag, the plan and the log are plain globals
 * without a lock, so only one thread may make these calls while armed. Arming comes before the
 * code under test, disarming after it returns the log.
 */
#include "tests/faults/syscall_faults.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

bool armed = false;
CallFaults plan;
std::vector<Call> calls;

template <typename F>
F real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// Logs the call and applies the plan; true when the call must fail (errno set).
bool intercept(Call call) {
    if (!armed) return false;
    armed = false;  // the log and the signal below must not come back here
    calls.push_back(call);
    int nth = 0;
    // The call just logged is counted too, so numbers start at 1: after write, fsync, write the
    // last has nth 2, and a plan with failNth 2 for write fails that one.
    for (Call c : calls) nth += c == call;
    if (plan.stopBefore == int(calls.size())) raise(SIGSTOP);
    bool fail = plan.failNth > 0 && call == plan.failCall && nth == plan.failNth;
    armed = true;
    // Set last, since the logging and the signal above may change errno.
    if (fail) errno = plan.failErrno;
    return fail;
}

}  // namespace

const char* nameOf(Call call) {
    // Indexed by the enum's value, so the order must stay that of Call.
    static const char* const names[] = {"mkostemp", "fchown", "fchmod", "write", "ftruncate",
                                        "fsync",    "close",  "rename", "open",  "unlink"};
    return names[int(call)];
}

void armCallFaults(const CallFaults& faults) {
    plan = faults;
    calls.clear();
    armed = true;
}

std::vector<Call> disarmCallFaults() {
    armed = false;
    return calls;
}

extern "C" {

int mkostemp(char* pattern, int flags) {
    static auto next = real<int (*)(char*, int)>("mkostemp");
    return intercept(Call::mkostemp) ? -1 : next(pattern, flags);
}

int fchown(int fd, uid_t owner, gid_t group) noexcept {
    static auto next = real<int (*)(int, uid_t, gid_t)>("fchown");
    return intercept(Call::fchown) ? -1 : next(fd, owner, group);
}

int fchmod(int fd, mode_t mode) noexcept {
    static auto next = real<int (*)(int, mode_t)>("fchmod");
    return intercept(Call::fchmod) ? -1 : next(fd, mode);
}

ssize_t write(int fd, const void* data, size_t size) {
    static auto next = real<ssize_t (*)(int, const void*, size_t)>("write");
    if (intercept(Call::write)) return -1;
    // Rounded up, so 5 bytes become 3 and a request is never cut to zero; the caller gets the
    // short count and must write the rest itself.
    if (armed && plan.halfWrites && size > 1) size = (size + 1) / 2;
    return next(fd, data, size);
}

int ftruncate(int fd, off_t length) noexcept {
    static auto next = real<int (*)(int, off_t)>("ftruncate");
    return intercept(Call::ftruncate) ? -1 : next(fd, length);
}

int fsync(int fd) {
    static auto next = real<int (*)(int)>("fsync");
    return intercept(Call::fsync) ? -1 : next(fd);
}

// A failed close still releases the descriptor, as the kernel does.
int close(int fd) {
    static auto next = real<int (*)(int)>("close");
    bool fail = intercept(Call::close);
    int saved = errno;
    int r = next(fd);
    if (!fail) return r;
    errno = saved;
    return -1;
}

int rename(const char* from, const char* to) noexcept {
    static auto next = real<int (*)(const char*, const char*)>("rename");
    return intercept(Call::rename) ? -1 : next(from, to);
}

int open(const char* path, int flags, ...) {
    static auto next = real<int (*)(const char*, int, ...)>("open");
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = mode_t(va_arg(args, int));
        va_end(args);
    }
    return intercept(Call::open) ? -1 : next(path, flags, mode);
}

int unlink(const char* path) noexcept {
    static auto next = real<int (*)(const char*)>("unlink");
    return intercept(Call::unlink) ? -1 : next(path);
}

}  // extern "C"
