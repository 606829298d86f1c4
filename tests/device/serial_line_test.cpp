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
#include "tests/support/recording_host.h"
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

namespace {

// What a terminal of another program must keep: every byte it is sent, and its settings.
struct Untouched {
    termios settings;
    explicit Untouched(const Pty& pty) : settings(settingsOf(pty.device)) {}
    bool operator()(Pty& pty) const {
        termios now = settingsOf(pty.device);
        pollfd p{pty.master, POLLIN, 0};
        return (poll(&p, 1, 100) == 0 || !(p.revents & POLLIN)) && now.c_iflag == settings.c_iflag &&
               now.c_oflag == settings.c_oflag && now.c_cflag == settings.c_cflag && now.c_lflag == settings.c_lflag &&
               cfgetospeed(&now) == cfgetospeed(&settings);
    }
};

// A terminal as another program sets it up and keeps it open: cooked, echoing, 9600 baud.
int cooked(const Pty& pty) {
    int fd = open(pty.device.c_str(), O_RDWR | O_NOCTTY);
    termios t{};
    tcgetattr(fd, &t);
    t.c_lflag |= ICANON | ECHO;
    t.c_oflag |= OPOST;
    cfsetspeed(&t, B9600);
    tcsetattr(fd, TCSANOW, &t);
    return fd;
}

// A folder in which the kernel's list of character devices names hardware behind `device`.
struct FakeHardware {
    TempDir root;
    explicit FakeHardware(const std::string& device) {
        struct stat st;
        stat(device.c_str(), &st);
        std::string entry = root / (std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev)));
        std::filesystem::create_directories(entry + "/device");
    }
    std::string path() const { return root.path().string(); }
};

ProgramTable defaults() {
    ProgramTable table;
    setDefaults(table);
    return table;
}

std::string commErrorWith(const std::string& failure) { return std::string(commErrorText) + "\n\x03" + failure; }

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
    EXPECT_EQ(line.sendByte(1), 1);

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
    EXPECT_EQ(host.messages, (std::vector<ShownMessage>{{commErrorWith(link + ": állítsa be újra a portot"), 0x400}}));

    // Applying the port opens whatever the path names now.
    EXPECT_EQ(line.initLine(link), LineOpen::opened);
    EXPECT_EQ(line.sendByte(0xEE), 0);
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
    SerialLine line(SerialLine::defaultReceiveTimeoutMs, hardware.path());
    ASSERT_EQ(line.initLine(link), LineOpen::opened);
    first->hangUp();
    EXPECT_EQ(line.receiveByte(), rxTimeout);
    EXPECT_FALSE(line.isOpen());

    // Unplugged: the exchange names the missing device.
    unlink(link.c_str());
    RecordingHost host;
    EXPECT_FALSE(sendDate(DateSnapshot{}, line, host));
    EXPECT_EQ(host.messages, (std::vector<ShownMessage>{{commErrorWith(link + ": nincs ilyen eszköz"), 0x400}}));

    // Plugged in again: the next exchange takes it, for exclusive use.
    ASSERT_EQ(symlink(second.device.c_str(), link.c_str()), 0);
    line.flushInput();
    ASSERT_TRUE(line.isOpen());
    EXPECT_EQ(line.sendByte(0xEE), 0);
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
        std::string line3;
    };
    const Case cases[] = {
        {"", LineOpen::noPort, "nincs ilyen soros port"},
        {dir / "missing", LineOpen::missing, dir / "missing: nincs ilyen eszköz"},
        {dir / "plain-file", LineOpen::notSerial, dir / "plain-file: nem soros eszköz"},
        {dir.path().string(), LineOpen::notSerial, dir.path().string() + ": nem soros eszköz"},
        {"/dev/null", LineOpen::notSerial, "/dev/null: nem soros eszköz"},
        {held.device, LineOpen::busy, held.device + ": más program használja"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        SerialLine line;
        EXPECT_EQ(line.initLine(c.path), c.result);
        EXPECT_FALSE(line.isOpen());
        EXPECT_EQ(line.sendByte(0xED), 1);
        auto start = Clock::now();
        EXPECT_EQ(line.receiveByte(), rxTimeout);
        EXPECT_LT(msSince(start), 1000);
        RecordingHost host;
        ProgramTable table = defaults();
        EXPECT_FALSE(readPrograms(table, line, host));
        EXPECT_EQ(host.messages, (std::vector<ShownMessage>{{commErrorWith(c.line3), 0x400}}));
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

TEST(SerialLine, ASecondProgramCannotTakeTheDevice) {
    Pty pty;
    SerialLine first, second;
    EXPECT_EQ(first.initLine(pty.device), LineOpen::opened);
    EXPECT_EQ(second.initLine(pty.device), LineOpen::busy);

    first.releaseLine();
    EXPECT_FALSE(first.isOpen());
    second.flushInput();  // an exchange does not open a pseudo-terminal
    EXPECT_FALSE(second.isOpen());
    EXPECT_EQ(second.initLine(pty.device), LineOpen::opened);  // applying the port does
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
    while (line.sendByte(0x55) == 0 && sent < 10000000) ++sent;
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
    EXPECT_EQ(line.sendByte(7), 0);
    EXPECT_EQ(b.take(), 7);
}
