#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <chrono>

#include "device/serial_line.h"
#include "tests/support/test_files.h"

namespace {

using Clock = std::chrono::steady_clock;

long long msSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// A pseudo-terminal whose device the line opens; the test plays the far end on the master.
struct Pty {
    int master = -1;
    std::string device;
    Pty() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        grantpt(master);
        unlockpt(master);
        device = ptsname(master);
        termios t;
        tcgetattr(master, &t);
        cfmakeraw(&t);
        tcsetattr(master, TCSANOW, &t);
    }
    ~Pty() { hangUp(); }
    void hangUp() {
        if (master >= 0) close(master);
        master = -1;
    }
    void put(std::initializer_list<uint8_t> bytes) {
        std::vector<uint8_t> b(bytes);
        ASSERT_EQ(write(master, b.data(), b.size()), ssize_t(b.size()));
    }
    // The next byte the line sent, waiting at most a second.
    int take() {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 1000) != 1) return -1;
        uint8_t b;
        return read(master, &b, 1) == 1 ? b : -1;
    }
};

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

termios settingsOf(const std::string& device) {
    termios t{};
    int fd = open(device.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    tcgetattr(fd, &t);
    close(fd);
    return t;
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
        EXPECT_EQ(line.sendByte(v), 0);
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

TEST(SerialLine, AVanishedDeviceEndsTheWaitAtOnceAndIsOpenedAgain) {
    TempDir dir;
    std::string link = dir / "unit";
    auto first = std::make_unique<Pty>();
    ASSERT_EQ(symlink(first->device.c_str(), link.c_str()), 0);
    SerialLine line;
    line.initLine(link);
    ASSERT_TRUE(line.isOpen());
    first->hangUp();
    auto start = Clock::now();
    EXPECT_EQ(line.receiveByte(), rxTimeout);
    EXPECT_LT(msSince(start), 2000);
    EXPECT_FALSE(line.isOpen());
    EXPECT_EQ(line.sendByte(1), 1);

    Pty second;
    unlink(link.c_str());
    ASSERT_EQ(symlink(second.device.c_str(), link.c_str()), 0);
    line.flushInput();  // the start of the next exchange
    ASSERT_TRUE(line.isOpen());
    EXPECT_EQ(line.sendByte(0xEE), 0);
    EXPECT_EQ(second.take(), 0xEE);
}

TEST(SerialLine, ADeviceThatCannotBeOpenedIsAPortWithoutAUnit) {
    TempDir dir;
    writeFile(dir / "plain-file", "");
    for (std::string path : {dir / "missing", dir / "plain-file", std::string()}) {
        SerialLine line;
        line.initLine(path);
        EXPECT_FALSE(line.isOpen()) << path;
        line.flushInput();
        EXPECT_EQ(line.sendByte(0xED), 1);
        auto start = Clock::now();
        EXPECT_EQ(line.receiveByte(), rxTimeout);
        EXPECT_LT(msSince(start), 1000);
    }
}

TEST(SerialLine, ASecondProgramCannotTakeTheDevice) {
    Pty pty;
    SerialLine first, second;
    first.initLine(pty.device);
    second.initLine(pty.device);
    EXPECT_TRUE(first.isOpen());
    EXPECT_FALSE(second.isOpen());

    first.releaseLine();
    EXPECT_FALSE(first.isOpen());
    second.flushInput();
    EXPECT_TRUE(second.isOpen());
}

TEST(SerialLine, ADeviceLockedElsewhereIsNotUsed) {
    Pty pty;
    int other = open(pty.device.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    SerialLine line;
    line.initLine(pty.device);
    EXPECT_FALSE(line.isOpen());
    close(other);
}

TEST(SerialLine, SendGivesUpWhenTheTransmitterNeverTakesTheByte) {
    Pty pty;  // nobody reads the master, so the line's output fills up
    SerialLine line;
    line.initLine(pty.device);
    int sent = 0;
    auto start = Clock::now();
    while (line.sendByte(0x55) == 0 && sent < 10000000) ++sent;
    EXPECT_GT(sent, 0);
    EXPECT_LT(sent, 10000000);
    EXPECT_LT(msSince(start), 10000);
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
    EXPECT_EQ(line.sendByte(7), 0);
    EXPECT_EQ(b.take(), 7);
}
