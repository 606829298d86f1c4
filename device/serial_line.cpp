#include "device/serial_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <ctime>

#include "device/line_settings.h"
#include "device/serial_device.h"

namespace {

using Nanos = long long;

constexpr Nanos characterTime = 1000000000LL * 10 / 2400;

Nanos monotonicNow() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return Nanos(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

timespec toTimespec(Nanos ns) { return timespec{time_t(ns / 1000000000), long(ns % 1000000000)}; }

// A wait that a signal cut short tells `interrupted` (when set) before it goes on.
void tell(const std::function<void()>& interrupted) {
    if (interrupted) interrupted();
}

void sleepUntil(Nanos until, const std::function<void()>& interrupted) {
    timespec ts = toTimespec(until);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) tell(interrupted);
}

// Waits for `events` until the monotonic `deadline`; the revents, 0 on time-out.
short waitFor(int fd, short events, Nanos deadline, const std::function<void()>& interrupted) {
    for (;;) {
        Nanos left = deadline - monotonicNow();
        if (left <= 0) return 0;
        pollfd p{fd, events, 0};
        timespec ts = toTimespec(left);
        int r = ppoll(&p, 1, &ts, nullptr);
        if (r > 0) return p.revents;
        if (r == 0) return 0;
        if (errno != EINTR) return POLLERR;
        tell(interrupted);
    }
}

bool lostDevice(int err) { return err == EIO || err == ENXIO || err == ENODEV || err == EBADF; }

}  // namespace

SerialLine::~SerialLine() { close(); }

LineOpen SerialLine::initLine(std::string_view devicePath) {
    if (devicePath != path_) {
        if (isOpen()) releaseLine();
        path_ = std::string(devicePath);
    }
    if (!isOpen()) return open();
    if (!setUnitLine(fd_.load())) {
        releaseLine();
        lastOpen_ = LineOpen::notSettable;
    }
    return lastOpen_;
}

LineOpen SerialLine::open() {
    if (path_.empty()) return lastOpen_ = LineOpen::noPort;
    int fd = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return lastOpen_ = lineOpenOfErrno(errno);
    lastOpen_ = takeDevice(fd);
    if (lastOpen_ == LineOpen::opened) fd_.store(fd);
    else ::close(fd);
    return lastOpen_;
}

LineOpen SerialLine::takeDevice(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode) || !isatty(fd)) return LineOpen::notSerial;
    // A second program on the same device would steal the unit's replies.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) return errno == EWOULDBLOCK ? LineOpen::busy : LineOpen::failed;
    if (!setUnitLine(fd)) return LineOpen::notSettable;
    // Exclusive use also keeps out programs that do not lock. A pseudo-terminal would keep it after
    // this program was killed, closed to every later start but root's, so only hardware gets it.
    if (isHardwareSerial(path_, charDeviceRoot_) && ioctl(fd, TIOCEXCL) != 0) return LineOpen::failed;
    return LineOpen::opened;
}

void SerialLine::reopenForExchange() {
    if (path_.empty()) return;
    struct stat st;
    if (stat(path_.c_str(), &st) != 0) {
        lastOpen_ = lineOpenOfErrno(errno);
        return;
    }
    if (isHardwareSerial(path_, charDeviceRoot_)) open();
    else if (lastOpen_ == LineOpen::missing) lastOpen_ = LineOpen::lost;  // there now: the port must be applied
}

void SerialLine::close() {
    int fd = fd_.exchange(-1);
    if (fd >= 0) {
        ioctl(fd, TIOCNXCL);  // the device would otherwise stay closed to the next open
        ::close(fd);
    }
    outputPending_ = false;
}

void SerialLine::lose() {
    close();
    lastOpen_ = LineOpen::lost;
}

void SerialLine::releaseLine() {
    releaseLineForSignal();
    lose();
}

void SerialLine::releaseLineForSignal() const noexcept {
    int fd = fd_.load();
    if (fd < 0) return;
    int lines = TIOCM_DTR | TIOCM_RTS;
    ioctl(fd, TIOCMBIC, &lines);
    ioctl(fd, TIOCNXCL);
}

std::string SerialLine::openFailure() const {
    if (isOpen()) return {};
    if (path_.empty()) return std::string(lineOpenText(LineOpen::noPort));
    return path_ + ": " + std::string(lineOpenText(lastOpen_));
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
            if (lostDevice(errno)) lose();
            return 1;
        }
        short ev = waitFor(fd, POLLOUT, deadline, interrupted_);
        if (ev & (POLLHUP | POLLERR | POLLNVAL)) {
            lose();
            return 1;
        }
        if (ev == 0) {
            // The exchange ends here; what is still queued must not reach the unit later.
            tcflush(fd, TCOFLUSH);
            outputPending_ = false;
            return 1;
        }
    }
}

// The unit's time to answer starts when what was sent has left the line. The queue must keep
// shrinking: a transmitter that holds a byte for a whole send wait has stalled.
SerialLine::Drain SerialLine::drainOutput() {
    if (!outputPending_) return Drain::done;
    outputPending_ = false;
    int fd = fd_.load();
    int queued = 0, before = -1;
    Nanos progressAt = monotonicNow();
    while (ioctl(fd, TIOCOUTQ, &queued) == 0 && queued > 0) {
        Nanos now = monotonicNow();
        if (queued != before) progressAt = now;
        else if (now - progressAt >= Nanos(sendTimeoutMs) * 1000000) {
            tcflush(fd, TCOFLUSH);
            return Drain::stalled;
        }
        before = queued;
        sleepUntil(now + std::min<Nanos>(queued * characterTime, 100000000), interrupted_);
    }
    // What the queue no longer holds may still be in the hardware's own buffer.
    while (tcdrain(fd) != 0) {
        if (errno == EINTR) {
            tell(interrupted_);
            continue;
        }
        if (lostDevice(errno)) return Drain::lost;
        break;
    }
    return Drain::done;
}

uint16_t SerialLine::receiveByte() {
    int fd = fd_.load();
    if (fd < 0) return rxTimeout;
    switch (drainOutput()) {
    case Drain::done: break;
    case Drain::stalled: return rxTimeout;
    case Drain::lost: lose(); return rxTimeout;
    }
    Nanos deadline = monotonicNow() + Nanos(receiveTimeoutMs_) * 1000000;
    for (;;) {
        unsigned char byte;
        ssize_t n = ::read(fd, &byte, 1);
        if (n == 1) return byte;
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
            lose();  // hung up or gone
            return rxTimeout;
        }
        if (n < 0 && errno == EINTR) continue;
        short ev = waitFor(fd, POLLIN, deadline, interrupted_);
        if (ev == 0) return rxTimeout;
        if ((ev & (POLLHUP | POLLERR | POLLNVAL)) && !(ev & POLLIN)) {
            lose();
            return rxTimeout;
        }
    }
}

void SerialLine::flushInput() {
    if (!isOpen()) reopenForExchange();
    if (!isOpen()) return;
    int fd = fd_.load();
    tcflush(fd, TCIFLUSH);
    // Whatever slipped past the flush is read away, a bounded number of times: a device that
    // reports data without end must not hold the program.
    unsigned char buffer[256];
    for (int i = 0; i < 16; ++i) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) continue;
        if (n == 0 || (n < 0 && lostDevice(errno))) lose();
        break;
    }
}

void SerialLine::pause(int milliseconds) { sleepUntil(monotonicNow() + Nanos(milliseconds) * 1000000, interrupted_); }
