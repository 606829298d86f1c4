// The line as the system keeps it: lock files as other serial programs write them, the device's own
// settings given back, terminals in use left alone, and how long the line waits before a command
// byte; progress told by the bytes that have left the line.
#include <gtest/gtest.h>

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <thread>

#include "device/serial_line.h"
#include "device/transfers.h"
#include "device/unit_protocol.h"
#include "tests/device/pty.h"
#include "tests/device/unit_process.h"
#include "tests/support/cut_note.h"
#include "tests/support/recording_host.h"
#include "tests/support/test_files.h"

namespace {

using Clock = std::chrono::steady_clock;

long long msSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

std::string lockOf(const TempDir& locks, const std::string& device) {
    return locks / ("LCK.." + device.substr(device.rfind('/') + 1));
}

// A lock file as minicom writes it: the process number in ten characters, right-aligned, and a line end.
void writeLock(const std::string& path, pid_t pid) {
    char text[16];
    std::snprintf(text, sizeof text, "%10d\n", int(pid));
    writeFile(path, text);
}

// A process number that no process has: a child's, once it has ended and been waited for.
pid_t deadPid() {
    pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

bool sameSettings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           cfgetospeed(&a) == cfgetospeed(&b) && cfgetispeed(&a) == cfgetispeed(&b);
}

// Runs `body` in a child that drops to an unprivileged user when the tests run as root; its status.
template <typename F>
int inChild(F&& body, bool unprivileged = false) {
    pid_t child = fork();
    if (child == 0) {
        if (unprivileged && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200 + WTERMSIG(status);
}

}  // namespace

namespace {

// A live process whose number's lowest byte is the ASCII digit 0: as a binary int its lock file
// begins like a text. It lives until the returned descriptor is closed.
std::pair<pid_t, int> liveDigitLookingPid() {
    for (int tries = 0; tries < 5000; ++tries) {
        int gate[2];
        if (pipe(gate) != 0) break;
        pid_t child = fork();
        if (child == 0) {
            close(gate[1]);
            char byte;
            while (read(gate[0], &byte, 1) > 0) continue;
            _exit(0);
        }
        close(gate[0]);
        // Read as text it would be the number 0, no process's.
        int second = (child >> 8) & 0xFF;
        if ((child & 0xFF) == '0' && (second < '0' || second > '9')) return {child, gate[1]};
        close(gate[1]);
        waitpid(child, nullptr, 0);
    }
    return {0, -1};
}

}  // namespace

// minicom on the port holds LCK..ttyUSB0: a second program would take the unit's replies from it.
TEST(LockFiles, ALiveHoldersLockKeepsTheLineOff) {
    TempDir locks;
    Pty pty;
    auto [digitLooking, gate] = liveDigitLookingPid();
    ASSERT_GT(digitLooking, 0);
    struct Holder {
        const char* name;
        pid_t pid;
        bool ascii;
    };
    // Older programs wrote the number as a binary int.
    for (const Holder& h :
         {Holder{"as minicom writes it", getppid(), true}, Holder{"as a binary number", getppid(), false},
          Holder{"as a binary number whose first byte is a digit's", digitLooking, false}}) {
        SCOPED_TRACE(h.name);
        int binary = h.pid;
        if (h.ascii) writeLock(lockOf(locks, pty.device), h.pid);
        else writeFile(lockOf(locks, pty.device), std::string(reinterpret_cast<const char*>(&binary), sizeof binary));
        SerialLine line(1000, {.lockDir = locks.path().string()});
        EXPECT_EQ(line.initLine(pty.device), LineOpen::busy);
        RecordingHost host;
        EXPECT_FALSE(sendDate(DateSnapshot{}, line, host));
        EXPECT_EQ(pty.take(), -1) << "a byte went to a device another program holds";
        EXPECT_EQ(host.messages.size(), 1u);
        EXPECT_TRUE(std::filesystem::exists(lockOf(locks, pty.device))) << "another program's lock was removed";
    }
    close(gate);
    waitpid(digitLooking, nullptr, 0);
}

TEST(LockFiles, TheLineKeepsALockOfItsOwnAsMinicomWouldWhileItHoldsTheDevice) {
    TempDir locks, dir;
    Pty pty;
    std::string link = dir / "unit";
    ASSERT_EQ(symlink(pty.device.c_str(), link.c_str()), 0);
    SerialLine line(1000, {.lockDir = locks.path().string()});
    ASSERT_EQ(line.initLine(link), LineOpen::opened);
    char expected[16];
    std::snprintf(expected, sizeof expected, "%10d\n", int(getpid()));
    // Named after the device itself, not the link to it, as every program names it.
    EXPECT_EQ(readFile(lockOf(locks, pty.device)), expected);
    EXPECT_EQ(locks.entries().size(), 1u);

    // A second program of ours is kept out by the same lock.
    EXPECT_EQ(inChild([&] {
                  SerialLine other(1000, {.lockDir = locks.path().string()});
                  return other.initLine(pty.device) == LineOpen::busy ? 0 : 1;
              }),
              0);
    line.releaseLine();
    EXPECT_TRUE(locks.entries().empty()) << "the lock stayed after the line let the device go";
}

// A lock of a process that is gone is removed; when the device was written to lately, the unit may
// still be inside that process's exchange, and the first command byte waits until it has given up.
TEST(LockFiles, AStaleLockIsTakenOverAndTheUnitGivenItsTime) {
    TempDir locks;
    for (bool writtenLately : {false, true}) {
        SCOPED_TRACE(writtenLately ? "the device written to lately" : "the device not written to for a while");
        Pty pty;
        writeLock(lockOf(locks, pty.device), deadPid());
        if (!writtenLately) {
            timespec hourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
            ASSERT_EQ(utimensat(AT_FDCWD, pty.device.c_str(), hourAgo, 0), 0);
        } else {
            int fd = open(pty.device.c_str(), O_WRONLY | O_NOCTTY);
            ASSERT_EQ(write(fd, "x", 1), 1);  // as the ended holder did
            close(fd);
            ASSERT_EQ(pty.take(), 'x');
        }
        SerialLine line(1000, {.lockDir = locks.path().string()});
        ASSERT_EQ(line.initLine(pty.device), LineOpen::opened);
        char ours[16];
        std::snprintf(ours, sizeof ours, "%10d\n", int(getpid()));
        EXPECT_EQ(readFile(lockOf(locks, pty.device)), ours);

        auto start = Clock::now();
        line.flushInput();
        line.startExchange();
        long long waited = msSince(start);
        if (writtenLately) {
            EXPECT_GE(waited, SerialLine::unitRestMs - 100);
        } else {
            EXPECT_LT(waited, 500);
        }
        EXPECT_LT(waited, SerialLine::unitRestMs + 1000);
        line.endExchange(true);
    }
}

// A pseudo-terminal's number is soon another's: a lock older than the device is of an earlier one.
TEST(LockFiles, ALockOlderThanThePseudoTerminalIsOfAnEarlierOne) {
    TempDir locks;
    std::string name;
    {
        Pty earlier;
        name = earlier.device;
    }
    writeLock(locks / ("LCK.." + name.substr(name.rfind('/') + 1)), getppid());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Pty pty;  // most likely the same number; either way the line takes it
    SerialLine line(1000, {.lockDir = locks.path().string()});
    EXPECT_EQ(line.initLine(pty.device), LineOpen::opened);
}

// Where no lock can be written (the folder is not the user's to write), the line still works; it
// honours the locks it can read, and listens first for a unit still sending.
TEST(LockFiles, AFolderThatTakesNoLockLeavesTheLineUsable) {
    TempDir locks;
    Pty pty;
    ASSERT_EQ(chmod(locks.path().c_str(), 0555), 0);
    ASSERT_EQ(chmod(pty.device.c_str(), 0666), 0);
    EXPECT_EQ(inChild(
                  [&] {
                      SerialLine line(1000, {.lockDir = locks.path().string()});
                      if (line.initLine(pty.device) != LineOpen::opened) return 1;
                      auto start = Clock::now();
                      line.startExchange();
                      if (msSince(start) < SerialLine::quietLineMs - 1) return 2;
                      line.endExchange(true);
                      return line.sendByte(0xED) ? 0 : 3;
                  },
                  true),
              0);
    EXPECT_EQ(pty.take(), 0xED);
    EXPECT_TRUE(locks.entries().empty());
}

// A program that a signal ends in the middle of an exchange lets the device go, and leaves a note
// beside the lock folder's locks: the next program then knows to give the unit its time. One ended
// at rest leaves nothing. Either way the device has its settings back.
TEST(LockFiles, ASignalInAnExchangeLeavesANoteForTheNextAndOneAtRestDoesNot) {
    TempDir locks;
    for (bool inExchange : {true, false}) {
        SCOPED_TRACE(inExchange ? "in an exchange" : "at rest");
        Pty pty;
        int holder = cooked(pty);
        termios before = settingsOf(pty.device);
        EXPECT_EQ(inChild([&] {
                      SerialLine line(1000, {.lockDir = locks.path().string()});
                      if (line.initLine(pty.device) != LineOpen::opened) return 1;
                      if (inExchange) {
                          line.startExchange();
                          line.sendByte(dcReadPrograms);
                      }
                      line.releaseLineForSignal();
                      _exit(0);  // as the signal ends the program: nothing else runs
                  }),
                  0);
        const std::string note = locks / ("zevlon7.." + pty.device.substr(pty.device.rfind('/') + 1));
        EXPECT_FALSE(std::filesystem::exists(lockOf(locks, pty.device))) << "the lock stayed";
        EXPECT_EQ(std::filesystem::exists(note), inExchange);
        EXPECT_TRUE(sameSettings(settingsOf(pty.device), before)) << "the settings were not given back";

        // The next line waits for the unit's rest, then the note is gone with the first whole exchange.
        SerialLine next(1000, {.lockDir = locks.path().string()});
        ASSERT_EQ(next.initLine(pty.device), LineOpen::opened);
        auto start = Clock::now();
        next.flushInput();
        next.startExchange();
        long long waited = msSince(start);
        if (inExchange) {
            EXPECT_GE(waited, SerialLine::unitRestMs - 200);
        } else {
            EXPECT_LT(waited, 5);
        }
        next.endExchange(true);
        EXPECT_FALSE(std::filesystem::exists(note));
        next.releaseLine();
        close(holder);
    }
}

// The lock folder is sticky: a note another user's program made cannot be removed by the next
// user's. It is told and renewed all the same, and emptied when the unit is at rest; before, the
// next user's cut went untold and its next command met the unit inside the old exchange.
TEST(LockFiles, AnotherUsersNoteTellsTheCutAndTheRestOfEveryUser) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to be two users";
    TempDir locks;
    ASSERT_EQ(chmod(locks.path().c_str(), 01777), 0);
    Pty pty;
    ASSERT_EQ(chmod(pty.device.c_str(), 0666), 0);
    const std::string note = locks / ("zevlon7.." + pty.device.substr(pty.device.rfind('/') + 1));
    auto cutShort = [&] {
        SerialLine line(1000, {.lockDir = locks.path().string()});
        if (line.initLine(pty.device) != LineOpen::opened) return 1;
        line.startExchange();
        line.sendByte(dcReadPrograms);
        line.releaseLineForSignal();
        _exit(0);
        return 0;
    };
    // Whether the next line waits for the unit's rest, and leaves a note that tells of no cut.
    auto waitsForTheRest = [&] {
        SerialLine line(1000, {.lockDir = locks.path().string()});
        if (line.initLine(pty.device) != LineOpen::opened) return 1;
        line.flushInput();
        auto start = Clock::now();
        line.startExchange();
        bool waited = msSince(start) >= SerialLine::unitRestMs - 200;
        line.endExchange(true);
        line.releaseLine();
        return !waited ? 2 : noteTellsOfACut(note) ? 3 : 0;
    };
    ASSERT_EQ(inChild(cutShort), 0);
    EXPECT_EQ(inChild(waitsForTheRest, true), 0) << "the other user's note was not told, or not emptied";
    EXPECT_TRUE(std::filesystem::exists(note));
    for (int byte = pty.take(); byte != -1; byte = pty.take()) continue;  // the first cut's command byte
    EXPECT_EQ(inChild(cutShort, true), 0);
    EXPECT_TRUE(noteTellsOfACut(note)) << "the second user's cut went untold";
    EXPECT_EQ(inChild(waitsForTheRest), 0);
    EXPECT_FALSE(std::filesystem::exists(note)) << "the maker of the note left it";
}

// A terminal another program set up (cooked, echoing, 9600 baud) is used at 2400 baud raw while
// the line holds it, and has its own settings again when the line lets it go, however it does.
TEST(LineSettings, TheDeviceGetsBackTheSettingsItHadWhenTheLineTookIt) {
    TempDir locks;
    enum class LetGo { release, destroy, signal, changePort };
    for (LetGo how : {LetGo::release, LetGo::destroy, LetGo::signal, LetGo::changePort}) {
        SCOPED_TRACE(int(how));
        Pty pty, other;
        int holder = cooked(pty);
        termios before = settingsOf(pty.device);
        {
            SerialLine line(1000, {.lockDir = locks.path().string()});
            ASSERT_EQ(line.initLine(pty.device), LineOpen::opened);
            termios during = settingsOf(pty.device);
            EXPECT_EQ(cfgetospeed(&during), speed_t(B2400));
            EXPECT_EQ(during.c_lflag & (ICANON | ECHO), 0u);
            EXPECT_TRUE(line.sendByte(0xEE));
            EXPECT_EQ(pty.take(), 0xEE);
            if (how == LetGo::release) line.releaseLine();
            if (how == LetGo::signal) line.releaseLineForSignal();
            if (how == LetGo::changePort) line.initLine(other.device);
            if (how != LetGo::destroy && how != LetGo::changePort) {
                EXPECT_TRUE(sameSettings(settingsOf(pty.device), before));
            }
            if (how == LetGo::signal) line.releaseLine();
        }
        EXPECT_TRUE(sameSettings(settingsOf(pty.device), before));
        close(holder);
    }
}

// The unit's bytes at 2400 baud raw would take a terminal from the user or the session that has it:
// such a terminal is refused with a reason of its own and left exactly as it was.
TEST(TerminalInUse, IsRefusedAndLeftAlone) {
    TempDir locks;
    enum class Use { sessionsTerminal, ownOutput, devTty };
    for (Use use : {Use::sessionsTerminal, Use::ownOutput, Use::devTty}) {
        SCOPED_TRACE(int(use));
        Pty pty;
        int holder = cooked(pty);
        Untouched untouched(pty);
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        // A session whose controlling terminal is the pseudo-terminal, as a login shell on it.
        pid_t session = fork();
        if (session == 0) {
            setsid();
            int fd = open(pty.device.c_str(), O_RDWR);  // the first terminal a session leader opens is its own
            char ok = fd >= 0 && ioctl(fd, TIOCSCTTY, 0) == 0 ? 'y' : 'n';
            if (write(ready[1], &ok, 1) != 1) _exit(1);
            if (use == Use::sessionsTerminal) pause();
            dup2(fd, STDOUT_FILENO);
            SerialLine line(1000, {.lockDir = locks.path().string()});
            LineOpen result = line.initLine(use == Use::devTty ? "/dev/tty" : pty.device);
            _exit(result == LineOpen::terminalInUse &&
                          line.openFailure().find(": használatban lévö terminál") != std::string::npos
                      ? 0
                      : 10 + int(result));
        }
        char ok = 0;
        ASSERT_EQ(read(ready[0], &ok, 1), 1);
        ASSERT_EQ(ok, 'y');
        if (use == Use::sessionsTerminal) {
            SerialLine line(1000, {.lockDir = locks.path().string()});
            EXPECT_EQ(line.initLine(pty.device), LineOpen::terminalInUse);
            kill(session, SIGKILL);
        }
        int status = 0;
        waitpid(session, &status, 0);
        if (use != Use::sessionsTerminal) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        }
        EXPECT_TRUE(untouched(pty)) << "the terminal was written to or set up";
        EXPECT_TRUE(locks.entries().empty());
        close(holder);
        close(ready[0]);
        close(ready[1]);
    }
}

namespace {

// The simulated unit, answering at once, with its faults; the line opened on it.
struct UnitRig {
    TempDir dir, locks;
    UnitProcess unit;
    SerialLine line;
    RecordingHost host;
    explicit UnitRig(std::vector<std::string> faults)
        : unit(arguments(dir / "unit.state", faults)), line(testReceiveWaitMs, {.lockDir = locks.path().string()}) {
        EXPECT_EQ(line.initLine(unit.device()), LineOpen::opened);
    }
    static std::vector<std::string> arguments(const std::string& state, std::vector<std::string> faults) {
        faults.insert(faults.begin(), {"--no-pacing", "--state", state});
        return faults;
    }
};

}  // namespace

// An acknowledge that came after the line had given up: the unit then waits for the clock, and would
// take the next command byte for part of it. The next exchange waits for the unit to give up first,
// and succeeds at its first try.
TEST(CleanStart, AnExchangeAfterOneThatBrokeOffSucceedsAtItsFirstTry) {
    UnitRig r({"--once", "--late", std::to_string(testReceiveWaitMs + 200)});
    EXPECT_FALSE(sendDate(DateSnapshot{}, r.line, r.host));
    auto start = Clock::now();
    EXPECT_TRUE(sendDate(DateSnapshot{}, r.line, r.host));
    long long ms = msSince(start);
    EXPECT_EQ(r.host.messages, (std::vector<ShownMessage>{{commErrorText, 0x400}, {dateSentText, 0x403}}));
    EXPECT_EQ(r.unit.nextLine(10000), "clock rx ED | tx 37 | gave up");
    EXPECT_EQ(r.unit.nextLine(10000).rfind("clock rx ED | tx 37 | rx ", 0), 0u);
    // The unit's rest after the late acknowledge, and the exchange itself.
    EXPECT_LT(ms, 200 + SerialLine::unitRestMs + 1500);
}

// A unit that sends more than its table: those bytes must not pass for the next acknowledge.
TEST(CleanStart, BytesLeftOverFromAReadDoNotPassForTheNextAcknowledge) {
    UnitRig r({"--once", "--extra", "3"});
    ProgramTable table;
    setDefaults(table);
    EXPECT_TRUE(readPrograms(table, r.line, r.host));
    EXPECT_TRUE(sendPrograms(table, r.line, r.host));
    EXPECT_EQ(r.host.messages, (std::vector<ShownMessage>{{programsSentText, 0x403}}));
    std::string read = r.unit.nextLine(10000);
    EXPECT_EQ(read.substr(read.size() - 17), " | extra 37 37 37") << read;
    EXPECT_EQ(r.unit.nextLine(10000).rfind("write rx EF | tx 37 | rx ", 0), 0u);
}

// A line known to be at rest loses no time: the second exchange of a run begins at once.
TEST(CleanStart, ALineAtRestStartsAtOnce) {
    UnitRig r({});
    EXPECT_TRUE(sendDate(DateSnapshot{}, r.line, r.host));
    auto start = Clock::now();
    r.line.flushInput();
    r.line.startExchange();
    EXPECT_LT(msSince(start), 5);
    r.line.endExchange(true);
}

// Bytes handed to the line are not gone: at 2400 baud a hundred take 417 ms, and those of a line that
// broke off never left.
TEST(Progress, CountsTheBytesThatLeftTheLine) {
    TempDir locks;
    for (bool hangsUp : {false, true}) {
        SCOPED_TRACE(hangsUp ? "a line that hangs up" : "a line that carries them");
        Pty pty;
        SerialLine line(1000, {.lockDir = locks.path().string()});
        ASSERT_EQ(line.initLine(pty.device), LineOpen::opened);
        std::vector<std::pair<long long, int>> told;
        auto start = Clock::now();
        line.watchOutput([&](int left) { told.emplace_back(msSince(start), left); });
        for (int i = 0; i < 100; ++i) ASSERT_TRUE(line.sendByte(0x55));
        std::thread far([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(hangsUp ? 150 : 600));
            if (hangsUp) pty.hangUp();
            else pty.put({dcAck});
        });
        line.receiveByte();
        far.join();
        ASSERT_FALSE(told.empty());
        EXPECT_LT(told.front().second, 20);
        for (size_t i = 1; i < told.size(); ++i) EXPECT_GT(told[i].second, told[i - 1].second);
        for (auto [ms, left] : told) EXPECT_LE(left, int(ms * 2400 / 10000) + 2) << "faster than the line at " << ms;
        if (hangsUp) {
            EXPECT_LT(told.back().second, 100);
        } else {
            EXPECT_EQ(told.back().second, 100);
            EXPECT_GE(told.back().first, 100 * 10000 / 2400 - 10);
        }
    }
}
