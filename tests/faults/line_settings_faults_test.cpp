// A device that does not take the unit's line settings is not used, and one whose transmitter
// stops draining ends the exchange: the terminal calls of the serial line are intercepted in this
// test program to make the device behave so.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <cstdarg>

#include "device/serial_line.h"
#include "device/transfers.h"
#include "tests/support/recording_host.h"

namespace {

enum class Refusal {
    none,
    readFails,      // the device's settings cannot be read
    setFails,       // a request for 2400 baud is refused
    speedNotTaken,  // a request for 2400 baud succeeds, but the device keeps its speed
};

Refusal refusal = Refusal::none;
int stuckQueue = 0;  // when set, the output queue always holds this many bytes

template <typename F>
F real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// A terminal as another program left it: cooked at 19200 baud, for the test to see it restored.
struct Device {
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    std::string path;
    Device() {
        grantpt(master);
        unlockpt(master);
        path = ptsname(master);
        termios t = settings();
        t.c_lflag |= ICANON | ECHO;
        cfsetspeed(&t, B19200);
        int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
        tcsetattr(fd, TCSANOW, &t);
        close(fd);
    }
    ~Device() { close(master); }
    termios settings() const {
        termios t{};
        int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
        tcgetattr(fd, &t);
        close(fd);
        return t;
    }
};

}  // namespace

extern "C" {

int tcgetattr(int fd, termios* t) noexcept {
    static auto next = real<int (*)(int, termios*)>("tcgetattr");
    if (refusal == Refusal::readFails) {
        errno = EIO;
        return -1;
    }
    return next(fd, t);
}

int tcsetattr(int fd, int when, const termios* t) noexcept {
    static auto next = real<int (*)(int, int, const termios*)>("tcsetattr");
    if (refusal == Refusal::none || cfgetospeed(t) != B2400) return next(fd, when, t);
    if (refusal == Refusal::setFails) {
        errno = EINVAL;
        return -1;
    }
    termios kept = *t, now{};
    real<int (*)(int, termios*)>("tcgetattr")(fd, &now);
    cfsetspeed(&kept, cfgetospeed(&now));
    return next(fd, when, &kept);
}

int ioctl(int fd, unsigned long request, ...) noexcept {
    static auto next = real<int (*)(int, unsigned long, void*)>("ioctl");
    va_list args;
    va_start(args, request);
    void* arg = va_arg(args, void*);
    va_end(args);
    if (request == TIOCOUTQ && stuckQueue > 0) {
        *static_cast<int*>(arg) = stuckQueue;
        return 0;
    }
    return next(fd, request, arg);
}

}  // extern "C"

TEST(LineSettingsFaults, ADeviceThatRefusesASettingIsNotUsedAndKeepsItsOwn) {
    for (Refusal r : {Refusal::readFails, Refusal::setFails, Refusal::speedNotTaken}) {
        SCOPED_TRACE(int(r));
        Device device;
        termios before = device.settings();
        SerialLine line;
        refusal = r;
        LineOpen result = line.initLine(device.path);
        refusal = Refusal::none;
        EXPECT_EQ(result, LineOpen::notSettable);
        EXPECT_FALSE(line.isOpen());
        termios after = device.settings();
        EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
        EXPECT_EQ(after.c_lflag, before.c_lflag);
        EXPECT_EQ(after.c_iflag, before.c_iflag);

        RecordingHost host;
        EXPECT_FALSE(sendDate(DateSnapshot{}, line, host));
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].text, std::string(commErrorText) + "\n\x03" + device.path + ": nem állítható be");
        char byte;
        EXPECT_EQ(read(device.master, &byte, 1), -1) << "a byte went to a device that was not set up";
    }
}

TEST(LineSettingsFaults, ALineThatNoLongerTakesItsSettingsIsLetGo) {
    Device device;
    SerialLine line;
    ASSERT_EQ(line.initLine(device.path), LineOpen::opened);
    refusal = Refusal::setFails;
    LineOpen again = line.initLine(device.path);
    refusal = Refusal::none;
    EXPECT_EQ(again, LineOpen::notSettable);
    EXPECT_FALSE(line.isOpen());
}

// An adapter whose queue stops draining: the wait for the reply does not start, and the exchange
// ends after one send wait instead of hanging in the drain.
TEST(LineSettingsFaults, ATransmitterThatStopsDrainingEndsTheExchange) {
    Device device;
    SerialLine line;
    ASSERT_EQ(line.initLine(device.path), LineOpen::opened);
    RecordingHost host;
    stuckQueue = 7;
    auto start = std::chrono::steady_clock::now();
    bool acknowledged = sendDate(DateSnapshot{}, line, host);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    stuckQueue = 0;
    EXPECT_FALSE(acknowledged);
    EXPECT_EQ(host.messages, (std::vector<ShownMessage>{{commErrorText, 0x400}}));
    EXPECT_GE(ms, SerialLine::sendTimeoutMs);
    EXPECT_LT(ms, SerialLine::sendTimeoutMs + 500);
}
