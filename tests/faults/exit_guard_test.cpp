// Every way the program can end without F10, each in a child on pseudo-terminals of its own (one for
// the screen, one standing in for the serial port): the terminal is restored, the port released, the
// end is the one the cause makes, and unsaved changes are rescued where a user ends the program.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "app/exit_guard.h"
#include "programs/program_file.h"
#include "tests/support/test_files.h"
#include "ui/terminal.h"

namespace {

enum class Way { uncaughtException, terminate, abortCall, signal, endOfInput };

struct EndCase {
    const char* what;
    Way way;
    int signal;  // raised for Way::signal; the one the child ends by
    bool rescued;
    bool folderGone = false;  // the working directory is removed first: no copy can be written there
};

const std::string leaveScreen = "\033[?1049l";  // rmcup of xterm-256color, in the reset

bool sameModes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag && a.c_cflag == b.c_cflag;
}

ProgramSession changedSession() {
    ProgramSession s;
    s.programs[2].relays.setText("6");
    parseTexts(s.programs[2]);
    s.programsModified = true;
    return s;
}

[[noreturn]] void endChild(const EndCase& c, const std::string& dir, int screen, const std::string& port) {
    if (chdir(dir.c_str()) != 0) _exit(98);
    if (c.folderGone && rmdir(dir.c_str()) != 0) _exit(97);
    dup2(c.way == Way::endOfInput ? open("/dev/null", O_RDONLY) : screen, STDIN_FILENO);
    dup2(screen, STDOUT_FILENO);
    dup2(screen, STDERR_FILENO);
    setenv("TERM", "xterm-256color", 1);
    auto* state = new AppState;
    state->programs = changedSession();
    installExitGuard(*state);
    state->line.initLine(port);
    auto* terminal = new TCursesTerminal;
    TEvent event;
    switch (c.way) {
    case Way::uncaughtException: std::thread([] { throw std::runtime_error("kaputt"); }).join(); break;
    case Way::terminate: std::terminate();
    case Way::abortCall: std::abort();
    case Way::signal: raise(c.signal); break;
    case Way::endOfInput: terminal->readEvent(event); break;
    }
    _exit(99);
}

TEST(ExitGuard, EveryWayOutRestoresTheTerminalReleasesThePortAndRescuesWhereAUserEndedIt) {
    const EndCase cases[] = {
        {"an uncaught exception", Way::uncaughtException, SIGABRT, false},
        {"std::terminate", Way::terminate, SIGABRT, false},
        {"abort", Way::abortCall, SIGABRT, false},
        {"SIGSEGV", Way::signal, SIGSEGV, false},
        {"SIGBUS", Way::signal, SIGBUS, false},
        {"SIGFPE", Way::signal, SIGFPE, false},
        {"SIGINT", Way::signal, SIGINT, false},
        {"SIGTERM", Way::signal, SIGTERM, true},
        {"SIGHUP", Way::signal, SIGHUP, true},
        {"an end of input", Way::endOfInput, SIGHUP, true},
        {"SIGTERM where no copy can be written", Way::signal, SIGTERM, false, true},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        winsize size{25, 80, 0, 0};
        int screenMaster, screen, portMaster, port;
        ASSERT_EQ(openpty(&screenMaster, &screen, nullptr, nullptr, &size), 0);
        ASSERT_EQ(openpty(&portMaster, &port, nullptr, nullptr, nullptr), 0);
        const std::string portName = ttyname(port);
        termios before;
        ASSERT_EQ(tcgetattr(screen, &before), 0);

        pid_t pid = fork();
        if (pid == 0) endChild(c, dir.path().string(), screen, portName);
        // Read what the child writes, so that it never waits on a full terminal.
        std::string shown;
        int status = 0;
        for (;;) {
            pollfd p{screenMaster, POLLIN, 0};
            if (poll(&p, 1, 20) > 0) {
                char buf[4096];
                ssize_t n = read(screenMaster, buf, sizeof buf);
                if (n > 0) shown.append(buf, size_t(n));
                continue;
            }
            if (waitpid(pid, &status, WNOHANG) == pid) break;
        }

        ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
        EXPECT_EQ(WTERMSIG(status), c.signal) << strsignal(WTERMSIG(status));
        termios after;
        ASSERT_EQ(tcgetattr(screen, &after), 0);
        EXPECT_TRUE(sameModes(after, before)) << "the terminal's modes were not restored";
        size_t entered = shown.find("\033[?1049h"), left = shown.rfind(leaveScreen);
        ASSERT_NE(entered, std::string::npos) << "the screen never started";
        EXPECT_TRUE(left != std::string::npos && left > entered) << "the screen was not left";
        int exclusive = -1;
        ASSERT_EQ(ioctl(port, TIOCGEXCL, &exclusive), 0);
        EXPECT_EQ(exclusive, 0) << "the port was not released";

        const std::string copy = dir.file("zevlon7-mentes.dat");
        if (c.folderGone) {
            EXPECT_NE(shown.find("zevlon7: a nem mentett programok kimentése nem sikerült!", left), std::string::npos)
                << "standard error does not say that the copy failed";
            std::filesystem::create_directory(dir.path());  // for the folder's own clean-up
        }
        EXPECT_EQ(dir.entries().size(), c.rescued ? 1u : 0u);
        if (c.rescued) {
            EXPECT_EQ(readFile(copy), formatProgramFile(changedSession().programs));
            EXPECT_NE(shown.find("zevlon7: a nem mentett programok kimentve: " + copy, left), std::string::npos)
                << "standard error does not name the copy after the screen was left";
        }
        if (c.way == Way::uncaughtException) {
            EXPECT_NE(shown.find("kaputt", left), std::string::npos) << "the exception is not named after the screen";
        }
        for (int fd : {screenMaster, screen, portMaster, port}) close(fd);
    }
}

}  // namespace
