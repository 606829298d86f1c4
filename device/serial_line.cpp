#include "device/serial_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>
#include <ctime>

namespace {

using Nanos = long long;

Nanos monotonicNow() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return Nanos(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

timespec toTimespec(Nanos ns) { return timespec{time_t(ns / 1000000000), long(ns % 1000000000)}; }

// Waits for `events` until the monotonic `deadline`; the revents, 0 on time-out.
short waitFor(int fd, short events, Nanos deadline) {
    for (;;) {
        Nanos left = deadline - monotonicNow();
        if (left <= 0) return 0;
        pollfd p{fd, events, 0};
        timespec ts = toTimespec(left);
        int r = ppoll(&p, 1, &ts, nullptr);
        if (r > 0) return p.revents;
        if (r == 0) return 0;
        if (errno != EINTR) return POLLERR;
    }
}

// A pseudo-terminal or similar device has no modem lines; that is no fault.
void setModemLines(int fd, int raise, int drop) {
    if (raise) ioctl(fd, TIOCMBIS, &raise);
    if (drop) ioctl(fd, TIOCMBIC, &drop);
}

bool lostDevice(int err) { return err == EIO || err == ENXIO || err == ENODEV || err == EBADF; }

}  // namespace

SerialLine::~SerialLine() { close(); }

void SerialLine::initLine(std::string_view devicePath) {
    if (devicePath != path_) {
        if (isOpen()) releaseLine();
        path_ = std::string(devicePath);
    }
    if (isOpen()) configure();
    else open();
}

bool SerialLine::open() {
    if (path_.empty()) return false;
    int fd = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    // A second program on the same device would steal the unit's replies.
    if (!isatty(fd) || flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    ioctl(fd, TIOCEXCL);
    fd_.store(fd);
    configure();
    return true;
}

void SerialLine::configure() {
    int fd = fd_.load();
    termios t{};
    if (tcgetattr(fd, &t) != 0) return;
    cfmakeraw(&t);
    t.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | ISTRIP | ICRNL | INLCR | IGNCR | BRKINT | PARMRK);
    t.c_iflag |= IGNBRK;
    t.c_oflag &= ~OPOST;
    t.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    t.c_cflag |= CS8 | CREAD | CLOCAL | HUPCL;  // HUPCL: DTR falls even if the program dies
    t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    // With the device non-blocking, VMIN 1 makes "no data" EAGAIN and leaves 0 to mean hung up.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, B2400);
    cfsetospeed(&t, B2400);
    tcsetattr(fd, TCSANOW, &t);
    setModemLines(fd, TIOCM_DTR, TIOCM_RTS);
}

void SerialLine::close() {
    int fd = fd_.exchange(-1);
    if (fd >= 0) {
        ioctl(fd, TIOCNXCL);  // a pseudo-terminal would otherwise stay closed to the next open
        ::close(fd);
    }
    outputPending_ = false;
}

void SerialLine::releaseLine() {
    releaseLineForSignal();
    close();
}

void SerialLine::releaseLineForSignal() const noexcept {
    int fd = fd_.load();
    if (fd < 0) return;
    int lines = TIOCM_DTR | TIOCM_RTS;
    ioctl(fd, TIOCMBIC, &lines);
    ioctl(fd, TIOCNXCL);
}

uint16_t SerialLine::sendByte(uint16_t value) {
    int fd = fd_.load();
    if (fd < 0) return 1;
    unsigned char byte = static_cast<unsigned char>(value & 0xFF);
    Nanos deadline = monotonicNow() + Nanos(sendTimeoutMs) * 1000000;
    for (;;) {
        ssize_t n = ::write(fd, &byte, 1);
        if (n == 1) {
            outputPending_ = true;
            return 0;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) {
            if (lostDevice(errno)) close();
            return 1;
        }
        short ev = waitFor(fd, POLLOUT, deadline);
        if (ev == 0) return 1;
        if (ev & (POLLHUP | POLLERR | POLLNVAL)) {
            close();
            return 1;
        }
    }
}

// The unit's time to answer starts when what was sent has left the line.
bool SerialLine::drainOutput() {
    if (!outputPending_) return true;
    int fd = fd_.load();
    while (tcdrain(fd) != 0) {
        if (errno == EINTR) continue;
        if (lostDevice(errno)) return false;
        break;
    }
    outputPending_ = false;
    return true;
}

uint16_t SerialLine::receiveByte() {
    int fd = fd_.load();
    if (fd < 0) return rxTimeout;
    if (!drainOutput()) {
        close();
        return rxTimeout;
    }
    Nanos deadline = monotonicNow() + Nanos(receiveTimeoutMs_) * 1000000;
    for (;;) {
        unsigned char byte;
        ssize_t n = ::read(fd, &byte, 1);
        if (n == 1) return byte;
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
            // Hung up or gone: the next exchange opens the device again.
            close();
            return rxTimeout;
        }
        if (n < 0 && errno == EINTR) continue;
        short ev = waitFor(fd, POLLIN, deadline);
        if (ev == 0) return rxTimeout;
        if ((ev & (POLLHUP | POLLERR | POLLNVAL)) && !(ev & POLLIN)) {
            close();
            return rxTimeout;
        }
    }
}

void SerialLine::flushInput() {
    if (!isOpen() && !open()) return;
    int fd = fd_.load();
    tcflush(fd, TCIFLUSH);
    // Whatever slipped past the flush is read away, a bounded number of times: a device that
    // reports data without end must not hold the program.
    unsigned char buffer[256];
    for (int i = 0; i < 16; ++i) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) continue;
        if (n == 0 || (n < 0 && lostDevice(errno))) close();
        break;
    }
}

void SerialLine::pause(int milliseconds) {
    timespec until = toTimespec(monotonicNow() + Nanos(milliseconds) * 1000000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {}
}
