// The modes of the program's terminal across a stop and a continue, on a pseudo-terminal standing in
// for the user's: put back the moment the program continues, never passing through a shell's modes on
// the way (in which a Ctrl+C typed would end it), and at the end the modes from before the start.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>

#include "ui/terminal.h"

namespace {

// Set while the child watches what modes the screen library sets.
volatile bool watching = false;
volatile bool shellModesSet = false;

bool lineModes(const termios& t) { return (t.c_lflag & (ISIG | ICANON | ECHO)) != 0; }

bool sameModes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag && a.c_cflag == b.c_cflag;
}

}  // namespace

// Every change of a terminal's modes in this test program passes here.
extern "C" int tcsetattr(int fd, int action, const termios* t) {
    static auto next = reinterpret_cast<int (*)(int, int, const termios*)>(dlsym(RTLD_NEXT, "tcsetattr"));
    if (watching && lineModes(*t)) shellModesSet = true;
    return next(fd, action, t);
}

namespace {

// A pseudo-terminal for the screen, the child's controlling terminal, and what the child writes to it
// read away so that the child never waits on a full terminal.
struct Screen {
    int master = -1, slave = -1;
    termios shell{};
    Screen() {
        winsize size{25, 80, 0, 0};
        EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
        tcgetattr(slave, &shell);
    }
    ~Screen() {
        close(master);
        close(slave);
    }
    // Reads the screen until `done` is true or ten seconds have gone by.
    bool drainUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            if (done()) return true;
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 10) > 0) {
                char buf[4096];
                if (read(master, buf, sizeof buf) <= 0) usleep(1000);
            }
        }
        return done();
    }
};

// A child that a failed check leaves behind is ended with the test.
struct Reaped {
    pid_t pid;
    ~Reaped() {
        if (kill(pid, SIGKILL) == 0) waitpid(pid, nullptr, 0);
    }
};

void becomeTheTerminalsSession(int slave) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    for (int fd = 0; fd < 3; ++fd) dup2(slave, fd);
    setenv("TERM", "xterm-256color", 1);
}

// Bits of the child's status: what went wrong.
enum : int { modesNotBackAtOnce = 1, shellModesOnTheWay = 2, modesNotGivenBack = 4, noKey = 8 };

TEST(TerminalModes, AContinueSetsTheScreensModesBackAtOnceAndNeverTheShells) {
    Screen screen;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t pid = fork();
    if (pid == 0) {
        becomeTheTerminalsSession(screen.slave);
        termios before, screenModes, now;
        tcgetattr(0, &before);
        auto* terminal = new TCursesTerminal;
        tcgetattr(0, &screenModes);
        watching = true;
        raise(SIGSTOP);
        int code = 0;
        // Before the program reads anything.
        if (tcgetattr(0, &now) != 0 || !sameModes(now, screenModes)) code |= modesNotBackAtOnce;
        if (write(ready[1], "c", 1) != 1) _exit(99);
        TEvent event;
        do terminal->readEvent(event, -1);
        while (event.what == evNothing);
        if (event.what != evKeyDown) code |= noKey;
        watching = false;
        if (shellModesSet) code |= shellModesOnTheWay;
        delete terminal;
        // A Ctrl+Z (now a signal) or a kill -TSTP while the program ends is a plain stop (none here,
        // where no shell could continue it), never the screen set up again.
        raise(SIGTSTP);
        if (tcgetattr(0, &now) != 0 || !sameModes(now, before)) code |= modesNotGivenBack;
        _exit(code);
    }
    Reaped reaped{pid};
    close(ready[1]);
    int status = 0;
    ASSERT_TRUE(screen.drainUntil([&] { return waitpid(pid, &status, WUNTRACED | WNOHANG) == pid; }));
    ASSERT_TRUE(WIFSTOPPED(status));
    // Meanwhile a shell has the terminal, with its own modes.
    ASSERT_EQ(tcsetattr(screen.slave, TCSANOW, &screen.shell), 0);
    kill(pid, SIGCONT);
    pollfd p{ready[0], POLLIN, 0};
    ASSERT_TRUE(screen.drainUntil([&] { return poll(&p, 1, 0) == 1; }));
    // A Ctrl+C the user types is a byte the program reads (and ignores), not its end; Enter after it
    // is a key.
    ASSERT_EQ(write(screen.master, "\x03\r", 2), 2);
    ASSERT_TRUE(screen.drainUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }));
    close(ready[0]);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by " << strsignal(WTERMSIG(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: modes not back at once, 2: a shell's modes on the way, "
                                         "4: modes not given back, 8: no key";
}

// Stopped by SIGTSTP (kill -TSTP, or a job-control shell), the screen library leaves the screen and
// gives the terminal the shell's modes for the stop; after a continue the next stop does that again.
// The child here is a shell without job control of its own that restores nothing.
TEST(TerminalModes, EveryStopGivesTheTerminalItsModesFromBeforeAndSoDoesTheEnd) {
    Screen screen;
    pid_t shell = fork();
    if (shell == 0) {
        becomeTheTerminalsSession(screen.slave);
        std::signal(SIGTTOU, SIG_IGN);
        termios before, now;
        tcgetattr(0, &before);
        pid_t job = fork();
        if (job == 0) {
            setpgid(0, 0);
            while (tcgetpgrp(0) != getpgrp()) usleep(1000);
            std::signal(SIGTTOU, SIG_DFL);
            auto* terminal = new TCursesTerminal;
            for (int stop = 0; stop < 2; ++stop) raise(SIGTSTP);
            delete terminal;
            _exit(0);
        }
        setpgid(job, job);
        tcsetpgrp(0, job);
        int code = 0, status = 0;
        for (int stop = 0; stop < 2; ++stop) {
            if (waitpid(job, &status, WUNTRACED) != job || !WIFSTOPPED(status)) _exit(64);
            if (tcgetattr(0, &now) != 0 || !sameModes(now, before)) code |= 1 << stop;
            kill(job, SIGCONT);
        }
        if (waitpid(job, &status, 0) != job || !WIFEXITED(status)) _exit(65);
        if (tcgetattr(0, &now) != 0 || !sameModes(now, before)) code |= 4;
        _exit(code);
    }
    Reaped reaped{shell};
    int status = 0;
    ASSERT_TRUE(screen.drainUntil([&] { return waitpid(shell, &status, WNOHANG) == shell; }));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1, 2: the screen's modes in the first, second stop; 4: at the end; "
                                         "64, 65: the job did not stop or end";
}

}  // namespace
