// Every way the program can end without F10, each in a child on pseudo-terminals of its own (one for
// the screen, one standing in for the serial port): the terminal is restored, the port released, the
// end is the one the cause makes, and unsaved changes are rescued where a user ends the program.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "app/exit_guard.h"
#include "programs/program_file.h"
#include "tests/faults/syscall_faults.h"
#include "tests/support/test_files.h"
#include "ui/terminal.h"

namespace {

// Forks a child for each EndCase, has it set up the exit guard, the serial line and the terminal,
// and ends it in the way the case names. The parent collects the screen output until the child is
// gone, then checks the signal it died by, the terminal's modes, the port's exclusive flag, the
// rescued copy and the words on standard error. It holds both sides of both pseudo-terminals open
// throughout, so their state can still be examined after the child's death.
enum class Way { uncaughtException, terminate, abortCall, signal, sent, endOfInput };
// Where the working directory leaves a copy to go.
enum class Folder { writable, gone, noRoom };
// What the child inherits from whatever started it.
enum class Start { plain, hangUpsBlocked, hangUpsIgnored, allBlocked };

// The cases fill this by position, so a new field belongs at the end with a default, or the
// existing rows change meaning.
struct EndCase {
    const char* what;
    Way way;
    int signal;  // raised (Way::signal) or sent by the parent (Way::sent); the one the child ends by
    bool rescued;
    Folder folder = Folder::writable;
    Start start = Start::plain;
    int sentFirst = 0;       // for Way::sent, a signal sent before `signal` that must change nothing
    bool syncFails = false;  // the copy's fsync fails
};

const std::string leaveScreen = "\033[?1049l";  // rmcup of xterm-256color, in the reset

// Compares the four flag words only; control characters and speeds are left out.
bool sameModes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag && a.c_cflag == b.c_cflag;
}

// Called on both sides of the fork: the child takes it as its unsaved table, the parent rebuilds
// it to work out the expected copy. It must therefore give the same result each time.
EditedTable changedTable() {
    EditedTable s;
    s.programs[2].relays.setText("6");
    parseTexts(s.programs[2]);
    s.programsModified = true;
    return s;
}

// Must run before installExitGuard, which has to cope with whatever mask and dispositions it
// finds.
void inherit(Start start) {
    sigset_t held;
    sigemptyset(&held);
    switch (start) {
    case Start::plain: return;
    case Start::hangUpsIgnored: std::signal(SIGHUP, SIG_IGN); return;
    case Start::hangUpsBlocked: sigaddset(&held, SIGHUP); break;
    // SIGKILL cannot be blocked, so the parent can still end a stuck child.
    case Start::allBlocked: sigfillset(&held); break;
    }
    sigprocmask(SIG_BLOCK, &held, nullptr);
}

// Runs in the child and never returns. The exit codes 97 to 99 mark a failed setup or an end that
// did not come; the parent reports them as a status that is not a signal.
[[noreturn]] void endChild(const EndCase& c, const std::string& dir, const std::string& home, int screen,
                           const std::string& port) {
    if (chdir(dir.c_str()) != 0) _exit(98);
    // The process stays in the removed directory, where no file can be created any more.
    if (c.folder == Folder::gone && rmdir(dir.c_str()) != 0) _exit(97);
    if (c.folder == Folder::noRoom) {
        // Not a byte more in any file, wherever it is: every copy fails.
        rlimit none{0, 0};
        // A write over this limit also raises SIGXFSZ, which by default ends the process, yet the
        // case expects death by SIGTERM. The limit does not apply to terminals, so the failure
        // message still gets out.
        setrlimit(RLIMIT_FSIZE, &none);
    }
    // A core file could land in the working directory, where the parent counts the entries.
    rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    setenv("HOME", home.c_str(), 1);
    // /dev/null reports end of file at the first read, while output still goes to the screen.
    dup2(c.way == Way::endOfInput ? open("/dev/null", O_RDONLY) : screen, STDIN_FILENO);
    dup2(screen, STDOUT_FILENO);
    dup2(screen, STDERR_FILENO);
    setenv("TERM", "xterm-256color", 1);
    inherit(c.start);
    auto* state = new AppState;
    state->table = changedTable();
    installExitGuard(*state);
    state->line.initLine(port);
    // Comes last because the parent takes the screen's start sequence as the sign that the guard
    // is in place and signals may be sent.
    auto* terminal = new TCursesTerminal;
    TEvent event;
    switch (c.way) {
    // Thrown on a separate thread, where an escaping exception calls std::terminate; on this one
    // the test framework could catch it.
    case Way::uncaughtException: std::thread([] { throw std::runtime_error("kaputt"); }).join(); break;
    case Way::terminate: std::terminate();
    case Way::abortCall: std::abort();
    case Way::signal:
        // Armed only now, so that the first fsync to fail is one made after the signal.
        if (c.syncFails) armCallFaults({Call::fsync, 1, EIO, 0, false});
        raise(c.signal);
        break;
    case Way::sent:
        // pause() returns once a handler has run, so the loop keeps the child waiting for the next
        // signal.
        for (;;) pause();
    case Way::endOfInput: terminal->readEvent(event, -1); break;
    }
    _exit(99);
}

TEST(ExitGuard, EveryWayOutRestoresTheTerminalReleasesThePortAndRescuesWhereAUserEndedIt) {
    // SIGSEGV is listed twice: raised by the child itself it leaves no copy, sent from outside it
    // does. An end of input has to end in SIGHUP even where hang-ups are blocked or ignored.
    const EndCase cases[] = {
        {"an uncaught exception", Way::uncaughtException, SIGABRT, false},
        {"std::terminate", Way::terminate, SIGABRT, false},
        {"abort", Way::abortCall, SIGABRT, false},
        {"SIGSEGV", Way::signal, SIGSEGV, false},
        {"SIGBUS", Way::signal, SIGBUS, false},
        {"SIGFPE", Way::signal, SIGFPE, false},
        {"SIGSEGV sent by another process", Way::sent, SIGSEGV, true},
        {"SIGTERM", Way::signal, SIGTERM, true},
        {"SIGHUP", Way::signal, SIGHUP, true},
        {"SIGINT", Way::sent, SIGINT, true},
        {"SIGQUIT", Way::sent, SIGQUIT, true},
        {"SIGUSR1", Way::sent, SIGUSR1, true},
        {"SIGUSR2", Way::sent, SIGUSR2, true},
        {"SIGPWR", Way::sent, SIGPWR, true},
        {"SIGXCPU", Way::sent, SIGXCPU, true},
        {"SIGALRM", Way::sent, SIGALRM, true},
        {"SIGVTALRM", Way::sent, SIGVTALRM, true},
        {"SIGSTKFLT", Way::sent, SIGSTKFLT, true},
        {"SIGRTMIN", Way::sent, SIGRTMIN, true},
        {"SIGRTMAX", Way::sent, SIGRTMAX, true},
        {"an end of input", Way::endOfInput, SIGHUP, true},
        {"SIGTERM where the working directory is gone", Way::signal, SIGTERM, true, Folder::gone},
        {"SIGTERM where no copy can be written", Way::signal, SIGTERM, false, Folder::noRoom},
        {"SIGTERM with every signal blocked at start", Way::sent, SIGTERM, true, Folder::writable, Start::allBlocked},
        {"an end of input with hang-ups blocked at start", Way::endOfInput, SIGHUP, true, Folder::writable,
         Start::hangUpsBlocked},
        {"an end of input with hang-ups ignored at start", Way::endOfInput, SIGHUP, true, Folder::writable,
         Start::hangUpsIgnored},
        {"a hang-up from outside with hang-ups ignored at start, then SIGTERM", Way::sent, SIGTERM, true,
         Folder::writable, Start::hangUpsIgnored, SIGHUP},
        {"SIGTERM where the copy's sync fails", Way::signal, SIGTERM, true, Folder::writable, Start::plain, 0, true},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir, home;
        winsize size{25, 80, 0, 0};
        int screenMaster, screen, portMaster, port;
        ASSERT_EQ(openpty(&screenMaster, &screen, nullptr, nullptr, &size), 0);
        ASSERT_EQ(openpty(&portMaster, &port, nullptr, nullptr, nullptr), 0);
        const std::string portName = ttyname(port);
        termios before;
        ASSERT_EQ(tcgetattr(screen, &before), 0);

        pid_t pid = fork();
        if (pid == 0) endChild(c, dir.path().string(), home.path().string(), screen, portName);
        // Read what the child writes, so that it never waits on a full terminal.
        std::string shown;
        int status = 0;
        bool sent = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            pollfd p{screenMaster, POLLIN, 0};
            // The other checks run only after 20 ms without output, so what the child wrote is
            // read before it is reaped. The parent's open slave side keeps the master from
            // reporting a hang-up.
            if (poll(&p, 1, 20) > 0) {
                char buf[4096];
                ssize_t n = read(screenMaster, buf, sizeof buf);
                if (n > 0) shown.append(buf, size_t(n));
                continue;
            }
            // Once the screen is up, and the child waits.
            if (c.way == Way::sent && !sent && shown.find("\033[?1049h") != std::string::npos) {
                // Had this first signal ended the child, WTERMSIG below would give it away.
                if (c.sentFirst) kill(pid, c.sentFirst);
                kill(pid, c.signal);
                sent = true;
            }
            if (waitpid(pid, &status, WNOHANG) == pid) break;
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the child did not end";
                // The loop goes on after the kill, so that waitpid still collects the child.
                kill(pid, SIGKILL);
            }
        }

        ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
        EXPECT_EQ(WTERMSIG(status), c.signal) << strsignal(WTERMSIG(status));
        termios after;
        ASSERT_EQ(tcgetattr(screen, &after), 0);
        EXPECT_TRUE(sameModes(after, before)) << "the terminal's modes were not restored";
        // First entry against last leaving; the later searches start at `left`, so a message
        // printed while the screen was still up does not count.
        size_t entered = shown.find("\033[?1049h"), left = shown.rfind(leaveScreen);
        ASSERT_NE(entered, std::string::npos) << "the screen never started";
        EXPECT_TRUE(left != std::string::npos && left > entered) << "the screen was not left";
        int exclusive = -1;
        // The parent's own descriptor keeps the port alive, so an exclusive flag the child left
        // set would still show here.
        ASSERT_EQ(ioctl(port, TIOCGEXCL, &exclusive), 0);
        EXPECT_EQ(exclusive, 0) << "the port was not released";

        if (c.folder == Folder::gone) std::filesystem::create_directory(dir.path());  // for the folder's own clean-up
        if (c.folder == Folder::noRoom) {
            EXPECT_NE(shown.find("zevlon7: a nem mentett programok kimentése nem sikerült!", left), std::string::npos)
                << "standard error does not say that the copy failed";
        }
        // With the working directory gone, the copy is expected in the home folder.
        const TempDir& place = c.folder == Folder::gone ? home : dir;
        // The exact count also rules out a temporary file left beside the copy.
        EXPECT_EQ(place.entries().size(), c.rescued ? 1u : 0u);
        if (c.rescued) {
            const std::string copy = place.file("zevlon7-mentes.dat");
            EXPECT_EQ(readFile(copy), formatProgramFile(changedTable().programs));
            // A failed sync keeps the copy, complete in this test, and only changes the message to
            // a warning that it may be incomplete.
            const std::string note = c.syncFails
                                         ? "zevlon7: a nem mentett programok kimentve, de a másolat hiányos lehet: "
                                         : "zevlon7: a nem mentett programok kimentve: ";
            EXPECT_NE(shown.find(note + copy, left), std::string::npos)
                << "standard error does not name the copy after the screen was left";
            struct stat st;
            ASSERT_EQ(stat(copy.c_str(), &st), 0);
            // Outside the working directory only the user may read it.
            if (c.folder == Folder::gone) {
                EXPECT_EQ(st.st_mode & 0777, 0600u);
            }
        }
        if (c.way == Way::uncaughtException) {
            EXPECT_NE(shown.find("kaputt", left), std::string::npos) << "the exception is not named after the screen";
        }
        for (int fd : {screenMaster, screen, portMaster, port}) close(fd);
    }
}

}  // namespace
