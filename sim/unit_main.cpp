// zevlon7-unit: a simulated switch unit on a pseudo-terminal, for trying the program without one.
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sim/paced_link.h"
#include "sim/state_access.h"
#include "sim/unit_options.h"
#include "sim/unit_responder.h"
#include "sim/unit_state.h"
#include "text/standard_streams.h"

namespace {

volatile sig_atomic_t stopRequested = 0;

void onStopSignal(int) { stopRequested = 1; }

void makeRaw(int fd) {
    termios t{};
    if (tcgetattr(fd, &t) != 0) return;
    cfmakeraw(&t);
    cfsetispeed(&t, B2400);
    cfsetospeed(&t, B2400);
    tcsetattr(fd, TCSANOW, &t);
}

// Replaces an old symlink, never anything else. Empty when the link is made; else why not.
std::string makeLink(const std::string& link, const char* target) {
    struct stat st;
    if (lstat(link.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) return "exists and is not a symbolic link";
        if (unlink(link.c_str()) != 0) return std::strerror(errno);
    } else if (errno != ENOENT) {
        return std::strerror(errno);
    }
    return symlink(target, link.c_str()) == 0 ? std::string() : std::strerror(errno);
}

}  // namespace

int main(int argc, char** argv) {
    // Before the pseudo-terminal is opened: with standard output closed it would be given that
    // number, and the unit's log would go down the line.
    openClosedStandardStreams();
    UnitOptions options;
    std::string error;
    switch (parseUnitOptions(argc, argv, options, error)) {
    case ParseResult::help: std::fputs(unitHelpText(), stdout); return 0;
    case ParseResult::version: std::fputs(unitVersionText(), stdout); return 0;
    case ParseResult::error:
        std::fprintf(stderr, "zevlon7-unit: %s\nTry 'zevlon7-unit --help'.\n", error.c_str());
        return 2;
    case ParseResult::run: break;
    }
    prctl(PR_SET_TIMERSLACK, 1UL);  // the pacing sleeps are a few milliseconds each
    // Said now, not found out at the first exchange that would have saved it.
    std::string problem = stateFileProblem(options.statePath);
    if (!problem.empty()) {
        std::fprintf(stderr, "zevlon7-unit: state file %s: %s\n", options.statePath.c_str(), problem.c_str());
        return 1;
    }
    // The log is opened before anything is made, so that a wrong path stops the unit at once.
    FILE* log = stdout;
    if (!options.logPath.empty() && !(log = std::fopen(options.logPath.c_str(), "ae"))) {
        std::fprintf(stderr, "zevlon7-unit: log %s: %s\n", options.logPath.c_str(), std::strerror(errno));
        return 1;
    }
    UnitState state;
    if (!loadUnitState(options.statePath, state))
        std::fprintf(stderr, "zevlon7-unit: %s is damaged; starting with empty programs\n", options.statePath.c_str());

    // The stop signals are let through only while waiting, so none is lost between checks.
    sigset_t stopSignals, waitMask;
    sigemptyset(&stopSignals);
    for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&stopSignals, s);
    sigprocmask(SIG_BLOCK, &stopSignals, &waitMask);
    for (int s : {SIGTERM, SIGINT, SIGHUP}) sigdelset(&waitMask, s);
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaction(s, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::fprintf(stderr, "zevlon7-unit: no pseudo-terminal: %s\n", std::strerror(errno));
        return 1;
    }
    const char* device = ptsname(master);
    // Held open by the unit itself, so the program may close and reopen it without a hang-up.
    int slave = device ? open(device, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
    if (slave < 0) {
        std::fprintf(stderr, "zevlon7-unit: cannot open %s: %s\n", device ? device : "?", std::strerror(errno));
        return 1;
    }
    makeRaw(master);
    makeRaw(slave);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    if (!options.linkPath.empty()) {
        std::string why = makeLink(options.linkPath, device);
        if (!why.empty()) {
            std::fprintf(stderr, "zevlon7-unit: cannot make %s: %s\n", options.linkPath.c_str(), why.c_str());
            return 1;
        }
    }
    std::printf("%s\n", device);
    std::fflush(stdout);

    PacedLink link(master, options.paced, stopRequested, waitMask);
    UnitResponder responder(link, options, state);
    std::string exchange;
    UnitResponder::End end = UnitResponder::End::done;
    while (end == UnitResponder::End::done) {
        end = responder.serveOne(exchange);
        if (!exchange.empty()) {
            std::fprintf(log, "%s\n", exchange.c_str());
            std::fflush(log);
        }
    }
    if (!options.linkPath.empty()) unlink(options.linkPath.c_str());
    close(master);
    close(slave);
    return 0;
}
