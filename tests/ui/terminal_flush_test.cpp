// What the screen library sends to the terminal at each flush, read on a pseudo-terminal standing in
// for the user's: one changed cell sends that cell; Ctrl+L, a continue and a new size send every cell
// again, the screen cleared first, since what the terminal shows is not known then.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <string>
#include <vector>

#include "tests/support/requirements.h"
#include "ui/terminal.h"
#include "ui/text.h"

namespace {
// Written by the child after each flush: the bytes before it are that flush's.
const std::string endOfFlush = "\033_flushed\033\\";

std::string rowText(int y) { return "row" + std::to_string(100 + y); }

TScreenBuffer screen(int width, int height) {
    TScreenBuffer b(width, height);
    TDrawSurface s(b, {0, 0}, TRect(0, 0, width, height));
    for (int y = 0; y < height; ++y) s.text(0, y, fromUtf8(rowText(y) + "|▓▓|字|"), uchar(0x17 + y));
    return b;
}

enum Flush { first, oneCell, unchanged, afterCtrlL, afterContinue, afterResize, flushes };

// The child: a screen on the terminal, flushed as each step says; it waits for the go of the parent
// before each step.
[[noreturn]] void runScreen(int slave, int go) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    for (int fd = 0; fd < 3; ++fd) dup2(slave, fd);
    setenv("TERM", "xterm-256color", 1);
    std::setlocale(LC_ALL, "C.UTF-8");
    TCursesTerminal terminal;
    TScreenBuffer b = screen(80, 25);
    char c;
    for (int step = first; step < flushes; ++step) {
        // The new size's signal may cut the wait short.
        ssize_t n;
        while ((n = read(go, &c, 1)) < 0 && errno == EINTR) {}
        if (n != 1) _exit(2);
        switch (step) {
        case oneCell: TDrawSurface(b, {0, 0}, TRect(0, 0, 80, 25)).put(40, 7, U'Q', 0x2F); break;
        case afterCtrlL: terminal.repaintAll(); break;
        case afterContinue:
            raise(SIGCONT);
            if (!terminal.takeChanges()) _exit(3);
            break;
        case afterResize: {
            // The parent has given the terminal a new size: the wait for the next event ends on it.
            TEvent e;
            terminal.readEvent(e, 5000);
            if (e.what != evNothing || terminal.screenSize() != TPoint{90, 30}) _exit(4);
            b = screen(90, 30);
            break;
        }
        }
        terminal.flush(b);
        if (write(STDOUT_FILENO, endOfFlush.data(), endOfFlush.size()) != ssize_t(endOfFlush.size())) _exit(5);
    }
    _exit(0);
}

// What the terminal got up to the end of the next flush.
std::string nextFlush(int master, std::string& pending) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (pending.find(endOfFlush) == std::string::npos && std::chrono::steady_clock::now() < end) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 100) != 1) continue;
        char buf[4096];
        ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break;
        pending.append(buf, size_t(n));
    }
    size_t at = pending.find(endOfFlush);
    if (at == std::string::npos) return "(no end of the flush)";
    std::string flush = pending.substr(0, at);
    pending.erase(0, at + endOfFlush.size());
    return flush;
}

bool hasEveryRow(const std::string& bytes, int height) {
    for (int y = 0; y < height; ++y)
        if (bytes.find(rowText(y)) == std::string::npos) return false;
    return true;
}
}  // namespace

TEST(TerminalFlush, OnlyWhatChangedIsSentAndAfterCtrlLAContinueOrANewSizeEverything) {
    requireLocale("C.UTF-8");
    int master = -1, slave = -1;
    winsize size{25, 80, 0, 0};
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    pid_t pid = fork();
    if (pid == 0) {
        close(go[1]);
        runScreen(slave, go[0]);
    }
    close(go[0]);
    const std::string clear = "\033[H\033[2J";
    std::string pending;
    std::vector<std::string> sent;
    for (int step = first; step < flushes; ++step) {
        if (step == afterResize) {
            winsize larger{30, 90, 0, 0};
            ASSERT_EQ(ioctl(master, TIOCSWINSZ, &larger), 0);  // the terminal's job gets SIGWINCH
        }
        ASSERT_EQ(write(go[1], "g", 1), 1);
        sent.push_back(nextFlush(master, pending));
    }
    close(go[1]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    close(master);
    close(slave);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;

    EXPECT_TRUE(hasEveryRow(sent[first], 25));
    // The one cell: a move there and the character in its colours, nothing of the rows.
    EXPECT_NE(sent[oneCell].find('Q'), std::string::npos);
    EXPECT_EQ(sent[oneCell].find("row"), std::string::npos);
    EXPECT_LT(sent[oneCell].size(), 64u) << sent[oneCell];
    EXPECT_EQ(sent[unchanged].find("row"), std::string::npos) << sent[unchanged];
    EXPECT_EQ(sent[unchanged].find('Q'), std::string::npos) << sent[unchanged];
    EXPECT_LT(sent[unchanged].size(), 16u);
    for (Flush whole : {afterCtrlL, afterContinue}) {
        EXPECT_NE(sent[whole].find(clear), std::string::npos) << whole;
        EXPECT_TRUE(hasEveryRow(sent[whole], 25)) << whole;
        EXPECT_NE(sent[whole].find('Q'), std::string::npos) << whole;
    }
    EXPECT_NE(sent[afterResize].find(clear), std::string::npos);
    EXPECT_TRUE(hasEveryRow(sent[afterResize], 30));
}
