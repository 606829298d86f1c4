#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include "device/serial_line.h"
#include "device/transfers.h"
#include "tests/device/pty.h"
#include "tests/support/recording_host.h"
#include "tests/support/test_files.h"
#include "text/utf8.h"

namespace {

using Clock = std::chrono::steady_clock;

long long msSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Waits until the device's input queue holds `count` bytes: they have crossed the pseudo-terminal.
void waitForInput(const std::string& device, int count) {
    int fd = open(device.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    auto deadline = Clock::now() + std::chrono::seconds(2);
    int queued = 0;
    while ((ioctl(fd, FIONREAD, &queued), queued) < count && Clock::now() < deadline) usleep(1000);
    close(fd);
    ASSERT_GE(queued, count);
}

}  // namespace

TEST(SerialLine, InitLineSetsARaw2400Baud8N1LineWithoutFlowControl) {
    Pty pty;
    SerialLine line;
    line.initLine(pty.device);
    ASSERT_TRUE(line.isOpen());
    termios t = settingsOf(pty.device);
    EXPECT_EQ(cfgetospeed(&t), speed_t(B2400));
    EXPECT_EQ(cfgetispeed(&t), speed_t(B2400));
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), tcflag_t(CLOCAL | CREAD));
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP | PARMRK), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);

    line.initLine(pty.device);  // a second time changes nothing
    termios again = settingsOf(pty.device);
    EXPECT_TRUE(line.isOpen());
    EXPECT_EQ(again.c_cflag, t.c_cflag);
    EXPECT_EQ(again.c_iflag, t.c_iflag);
    EXPECT_EQ(again.c_oflag, t.c_oflag);
    EXPECT_EQ(again.c_lflag, t.c_lflag);
}

TEST(SerialLine, BytesGoOutUntranslatedAndOnlyTheirLow8Bits) {
    Pty pty;
    SerialLine line;
    line.initLine(pty.device);
    for (uint16_t v : {uint16_t(300), uint16_t('\n'), uint16_t('\r'), uint16_t(0x11), uint16_t(0x13), uint16_t(0xFF)})
        EXPECT_TRUE(line.sendByte(v));
    for (int expected : {44, 0x0A, 0x0D, 0x11, 0x13, 0xFF}) EXPECT_EQ(pty.take(), expected);
}

TEST(SerialLine, ReceivedBytesComeBackUntranslatedAndInOrder) {
    Pty pty;
    SerialLine line;
    line.initLine(pty.device);
    pty.put({0x0D, 0x0A, 0x03, 0x11, 0x13, 0x7F, 0x00, 0xFF});
    for (uint16_t expected : {0x0D, 0x0A, 0x03, 0x11, 0x13, 0x7F, 0x00, 0xFF}) EXPECT_EQ(line.receiveByte(), expected);
}

TEST(SerialLine, ATimeOutLosesNoLaterByte) {
    Pty pty;
    SerialLine line(300);
    line.initLine(pty.device);
    auto start = Clock::now();
    EXPECT_EQ(line.receiveByte(), rxTimeout);
    EXPECT_GE(msSince(start), 300);
    pty.put({0x37});
    EXPECT_EQ(line.receiveByte(), 0x37);
}

TEST(SerialLine, FlushDiscardsWhatWasWaiting) {
    Pty pty;
    SerialLine line;
    line.initLine(pty.device);
    pty.put({1, 2, 3});
    waitForInput(pty.device, 3);
    line.flushInput();
    pty.put({9});
    EXPECT_EQ(line.receiveByte(), 9);
}

namespace {

ProgramTable defaults() {
    ProgramTable table;
    setDefaults(table);
    return table;
}

size_t characters(const std::string& s) { return fromUtf8(s).size(); }

// The communication-error box, the device and the reason on its third line: whole where they fit
// the box's 35 columns, else the device cut from its start so that its end and the reason show.
void expectFailureShown(const RecordingHost& host, const std::string& device, const std::string& reason) {
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].options, 0x400);
    const std::string head = std::string(commErrorText) + "\n\x03";
    const std::string& text = host.messages[0].text;
    ASSERT_EQ(text.substr(0, head.size()), head);
    std::string line3 = text.substr(head.size()), whole = device.empty() ? reason : device + ": " + reason;
    if (characters(whole) <= 35) {
        EXPECT_EQ(line3, whole);
        return;
    }
    EXPECT_EQ(characters(line3), 35u) << line3;
    ASSERT_EQ(line3.substr(0, 3), "...") << line3;
    EXPECT_EQ(whole.substr(whole.size() - (line3.size() - 3)), line3.substr(3));
    EXPECT_EQ(line3.substr(line3.size() - reason.size() - 2), ": " + reason);
}

}  // namespace

TEST(SerialLine, AVanishedPseudoTerminalIsNotOpenedAgainByAnExchange) {
    TempDir dir;
    std::string link = dir / "unit";
    auto first = std::make_unique<Pty>();
    ASSERT_EQ(symlink(first->device.c_str(), link.c_str()), 0);
    SerialLine line;
    ASSERT_EQ(line.initLine(link), LineOpen::opened);
    first->hangUp();
    auto start = Clock::now();
    EXPECT_EQ(line.receiveByte(), rxTimeout);
    EXPECT_LT(msSince(start), 2000);
    EXPECT_FALSE(line.isOpen());
    EXPECT_FALSE(line.sendByte(1));

    // The path now names another program's terminal, as a reused pseudo-terminal number would.
    Pty other;
    int otherProgram = cooked(other);
    Untouched untouched(other);
    unlink(link.c_str());
    ASSERT_EQ(symlink(other.device.c_str(), link.c_str()), 0);
    RecordingHost host;
    EXPECT_FALSE(sendPrograms(defaults(), line, host));
    EXPECT_FALSE(line.isOpen());
    EXPECT_TRUE(untouched(other)) << "the other program's terminal was written to or set up";
    expectFailureShown(host, link, "állítsa be újra a portot");

    // Applying the port opens whatever the path names now.
    EXPECT_EQ(line.initLine(link), LineOpen::opened);
    EXPECT_TRUE(line.sendByte(0xEE));
    EXPECT_EQ(other.take(), 0xEE);
    close(otherProgram);
}

TEST(SerialLine, AHardwarePortThatVanishedIsOpenedAgainOnceItIsBack) {
    TempDir dir;
    std::string link = dir / "ttyUSB0";
    auto first = std::make_unique<Pty>();
    Pty second;
    FakeHardware hardware(second.device);
    ASSERT_EQ(symlink(first->device.c_str(), link.c_str()), 0);
    SerialLine line(SerialLine::defaultReceiveTimeoutMs, {.charDeviceRoot = hardware.path()});
    ASSERT_EQ(line.initLine(link), LineOpen::opened);
    first->hangUp();
    EXPECT_EQ(line.receiveByte(), rxTimeout);
    EXPECT_FALSE(line.isOpen());

    // Unplugged: the exchange names the missing device.
    unlink(link.c_str());
    RecordingHost host;
    EXPECT_FALSE(sendDate(DateSnapshot{}, line, host));
    expectFailureShown(host, link, "nincs ilyen eszköz");

    // Plugged in again: the next exchange takes it, for exclusive use.
    ASSERT_EQ(symlink(second.device.c_str(), link.c_str()), 0);
    line.flushInput();
    ASSERT_TRUE(line.isOpen());
    EXPECT_TRUE(line.sendByte(0xEE));
    EXPECT_EQ(second.take(), 0xEE);
    int exclusive = 0;
    int fd = open(second.device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);  // root may open it all the same
    if (fd >= 0) {
        EXPECT_EQ(ioctl(fd, TIOCGEXCL, &exclusive), 0);
        EXPECT_NE(exclusive, 0);
        line.releaseLine();
        EXPECT_EQ(ioctl(fd, TIOCGEXCL, &exclusive), 0);
        EXPECT_EQ(exclusive, 0) << "the release left the device closed to others";
        close(fd);
    }
}

// Each reason a device is not taken, as the third line of the communication-error message.
TEST(SerialLine, ADeviceThatCannotBeOpenedNamesTheReason) {
    TempDir dir;
    writeFile(dir / "plain-file", "");
    Pty held;
    int holder = open(held.device.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    struct Case {
        std::string path;
        LineOpen result;
        std::string reason;
    };
    const Case cases[] = {
        {"", LineOpen::noPort, "nincs ilyen soros port"},
        {dir / "missing", LineOpen::missing, "nincs ilyen eszköz"},
        {dir / "plain-file", LineOpen::notSerial, "nem soros eszköz"},
        {dir.path().string(), LineOpen::notSerial, "nem soros eszköz"},
        {"/dev/null", LineOpen::notSerial, "nem soros eszköz"},
        {held.device, LineOpen::busy, "más program használja"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        SerialLine line;
        EXPECT_EQ(line.initLine(c.path), c.result);
        EXPECT_FALSE(line.isOpen());
        EXPECT_FALSE(line.sendByte(0xED));
        auto start = Clock::now();
        EXPECT_EQ(line.receiveByte(), rxTimeout);
        EXPECT_LT(msSince(start), 1000);
        RecordingHost host;
        ProgramTable table = defaults();
        EXPECT_FALSE(readPrograms(table, line, host));
        expectFailureShown(host, c.path, c.reason);
    }
    close(holder);
}

// Without the right to open it: a device no one may open, tried by an unprivileged user, since root may
// open anything.
TEST(SerialLine, ADeviceTheUserMayNotOpenGivesTheDialoutHint) {
    Pty pty;
    ASSERT_EQ(chmod(pty.device.c_str(), 0), 0);
    pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
        SerialLine line;
        if (line.initLine(pty.device) != LineOpen::noPermission) _exit(3);
        _exit(line.openFailure() == pty.device + ": nincs jog (dialout)" ? 0 : 4);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// Busy is not gone: the device is still the one the port names, so the next exchange tries it again.
TEST(SerialLine, ASecondProgramCannotTakeTheDeviceUntilTheFirstLetsItGo) {
    Pty pty;
    SerialLine first, second;
    EXPECT_EQ(first.initLine(pty.device), LineOpen::opened);
    EXPECT_EQ(second.initLine(pty.device), LineOpen::busy);
    second.flushInput();
    EXPECT_FALSE(second.isOpen());

    first.releaseLine();
    EXPECT_FALSE(first.isOpen());
    second.flushInput();
    EXPECT_TRUE(second.isOpen());
    EXPECT_TRUE(second.sendByte(0xEE));
    EXPECT_EQ(pty.take(), 0xEE);
}

// A program killed while it holds the port leaves nothing behind that keeps the next one out:
// run by an unprivileged user, to whom an exclusive flag left on the device would be closed.
TEST(SerialLine, AKilledProgramLeavesThePortFreeForTheNext) {
    pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
        Pty pty;  // its master, and a device kept open below, stand for the simulated unit
        int unitSide = open(pty.device.c_str(), O_RDWR | O_NOCTTY);
        int ready[2];
        if (unitSide < 0 || pipe(ready) != 0) _exit(3);
        pid_t holder = fork();
        if (holder == 0) {
            SerialLine line;
            char opened = line.initLine(pty.device) == LineOpen::opened ? 'y' : 'n';
            if (write(ready[1], &opened, 1) != 1) _exit(1);
            pause();
            _exit(0);
        }
        char opened = 0;
        if (read(ready[0], &opened, 1) != 1 || opened != 'y') _exit(4);
        kill(holder, SIGKILL);
        waitpid(holder, nullptr, 0);
        SerialLine next;
        _exit(next.initLine(pty.device) == LineOpen::opened ? 0 : 5);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(SerialLine, SendGivesUpWhenTheTransmitterNeverTakesTheByte) {
    Pty pty;  // nobody reads the master, so the line's output fills up
    SerialLine line;
    line.initLine(pty.device);
    int sent = 0;
    auto start = Clock::now();
    while (line.sendByte(0x55) && sent < 10000000) ++sent;
    EXPECT_GT(sent, 0);
    EXPECT_LT(sent, 10000000);
    EXPECT_LT(msSince(start), 10000);
}

// A transmitter whose flow was stopped after the acknowledge: the write ends at its first data
// byte, not 250 send waits and a time-out later, and nothing of it goes out afterwards.
TEST(SerialLine, AStoppedTransmitterEndsTheWriteAtOnce) {
    Pty pty;
    SerialLine line;
    ASSERT_EQ(line.initLine(pty.device), LineOpen::opened);
    int control = open(pty.device.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(control, 0);
    std::thread unit([&] {
        if (pty.take() != 0xEF) return;
        tcflow(control, TCOOFF);
        uint8_t ack = 0x37;
        EXPECT_EQ(write(pty.master, &ack, 1), 1);
    });
    RecordingHost host;
    auto start = Clock::now();
    EXPECT_FALSE(sendPrograms(defaults(), line, host));
    long long ms = msSince(start);
    unit.join();
    EXPECT_EQ(host.messages, (std::vector<ShownMessage>{{commErrorText, 0x400}}));
    EXPECT_GE(ms, 100 + SerialLine::sendTimeoutMs);
    EXPECT_LT(ms, 100 + SerialLine::sendTimeoutMs + 500);
    tcflow(control, TCOON);
    EXPECT_EQ(pty.take(), -1) << "a byte of the broken-off write went out later";
    close(control);
}

TEST(SerialLine, ChangingTheDeviceReleasesTheOldOne) {
    Pty a, b;
    SerialLine line;
    line.initLine(a.device);
    line.initLine(b.device);
    EXPECT_EQ(line.devicePath(), b.device);
    SerialLine other;
    other.initLine(a.device);
    EXPECT_TRUE(other.isOpen());
    EXPECT_TRUE(line.sendByte(7));
    EXPECT_EQ(b.take(), 7);
}
