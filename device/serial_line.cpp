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
#include <optional>

#include "device/line_settings.h"
#include "device/serial_device.h"
#include "device/terminal_use.h"
#include "device/unit_protocol.h"

namespace {

constexpr Nanos msec = nanosPerMs;
constexpr Nanos unitRest = Nanos(SerialLine::unitRestMs) * msec;

bool lostDevice(int err) { return err == EIO || err == ENXIO || err == ENODEV || err == EBADF; }

}  // namespace

SerialLine::SerialLine(int receiveTimeoutMs, HostPaths host)
    : receiveTimeoutMs_(receiveTimeoutMs), host_(std::move(host)),
      rest_([this](Nanos deadline) { return listen(deadline); }) {}

SerialLine::~SerialLine() { releaseLine(); }

LineOpen SerialLine::initLine(std::string_view devicePath) {
    if (devicePath != path_) {
        if (isOpen()) releaseLine();
        path_ = std::string(devicePath);
        rest_.forget();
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
    if (lastOpen_ == LineOpen::opened) {
        fd_.store(fd);
        return lastOpen_;
    }
    lock_.release();
    ::close(fd);
    return lastOpen_;
}

LineOpen SerialLine::takeDevice(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode) || !isatty(fd)) return LineOpen::notSerial;
    // A second program on the same device would steal the unit's replies: this program's own
    // copies keep out by flock, other programs by their lock files.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) return errno == EWOULDBLOCK ? LineOpen::busy : LineOpen::failed;
    const bool hardware = isHardwareSerial(path_, host_.charDeviceRoot);
    UucpLock::Take lock = lock_.take(host_.lockDir, path_, hardware ? nullptr : &st.st_ctim);
    if (lock == UucpLock::Take::heldByOther) return LineOpen::busy;
    // The unit's bytes at 2400 baud raw would take a terminal from the user or the session using
    // it. Asked with the device locked: two copies asking at once would each see the other's ask.
    if (isTerminalInUse(fd)) return LineOpen::terminalInUse;
    haveSaved_ = tcgetattr(fd, &saved_) == 0;
    if (!haveSaved_ || !setUnitLine(fd)) return LineOpen::notSettable;
    // Exclusive use also keeps out programs that do not lock. A pseudo-terminal would keep it after
    // this program was killed, closed to every later start but root's, so only hardware gets it.
    if (hardware && ioctl(fd, TIOCEXCL) != 0) return LineOpen::failed;
    // A lock file of our own tells that the last user of the line let it go, and without a note of
    // an exchange cut short, that it left the unit at rest.
    rest_.taken(lock == UucpLock::Take::taken && !lock_.staleFound());
    outputPending_ = false;
    lineFreeAt_ = monotonicNow();
    if (lock_.staleFound()) restAfterStaleLock(fd);
    if (std::optional<timespec> cut = lock_.cutShortSince(hardware ? nullptr : &st.st_ctim))
        rest_.mayBeBusyUntil(monotonicOf(*cut) + unitRest);
    return LineOpen::opened;
}

// A lock left by a program that ended while it held the device: that program may have left the
// unit inside an exchange, which it gives up unitRestMs after the last byte it got. The device's
// time of last writing tells when that was, to the kernel's eight seconds.
void SerialLine::restAfterStaleLock(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) return;
    timespec real;
    clock_gettime(CLOCK_REALTIME, &real);
    Nanos lastWritingEnds = (Nanos(st.st_mtime | 7) + 1) * 1000000000;
    Nanos left = lastWritingEnds + unitRest - (Nanos(real.tv_sec) * 1000000000 + real.tv_nsec);
    if (left > 0) rest_.mayBeBusyUntil(monotonicNow() + std::min(left, unitRest));
}

void SerialLine::reopenForExchange() {
    if (path_.empty()) return;
    struct stat st;
    if (stat(path_.c_str(), &st) != 0) {
        lastOpen_ = lineOpenOfErrno(errno);
        return;
    }
    // Busy is no reason to stay closed: the device is still the one the port names.
    if (lastOpen_ == LineOpen::busy || isHardwareSerial(path_, host_.charDeviceRoot)) open();
    else if (lastOpen_ == LineOpen::missing) lastOpen_ = LineOpen::lost;  // there now: the port must be applied
}

// Puts the device back as it was found.
void SerialLine::giveBack(int fd) const noexcept {
    int lines = TIOCM_DTR | TIOCM_RTS;
    ioctl(fd, TIOCMBIC, &lines);
    if (haveSaved_) tcsetattr(fd, TCSANOW, &saved_);
    ioctl(fd, TIOCNXCL);  // the device would otherwise stay closed to the next open
}

void SerialLine::close(bool restore) {
    int fd = fd_.exchange(-1);
    if (fd >= 0) {
        if (restore) giveBack(fd);
        else ioctl(fd, TIOCNXCL);
        ::close(fd);
    }
    lock_.release();
    outputPending_ = false;
    rest_.released();
}

// The device went away: it has no settings left to give back.
void SerialLine::lose() {
    if (isOpen()) dropQueued(fd_.load());
    close(false);
    lastOpen_ = LineOpen::lost;
}

void SerialLine::releaseLine() {
    int fd = fd_.load();
    if (fd >= 0 && rest_.inExchange()) endExchange(false);
    // Where no note can tell the next program of an exchange cut short, the unit is given its time here.
    if (fd >= 0 && !lock_.cutShortSince()) rest_.awaitBeforeRelease();
    if (isOpen()) close(true);
    lastOpen_ = LineOpen::lost;
}

void SerialLine::releaseLineForSignal() const noexcept {
    int fd = fd_.load();
    if (fd < 0) return;
    // Nothing of a broken-off exchange may reach the unit after the program, nor hold up its end.
    tcflush(fd, TCOFLUSH);
    giveBack(fd);
    if (!rest_.atRestForSignal()) lock_.noteCutShortForSignal();
    lock_.releaseForSignal();
}

std::string SerialLine::openFailure() const {
    if (isOpen()) return {};
    if (path_.empty()) return std::string(lineOpenText(LineOpen::noPort));
    return path_ + ": " + std::string(lineOpenText(lastOpen_));
}

void SerialLine::watchOutput(std::function<void(int)> bytesLeft) {
    watcher_ = std::move(bytesLeft);
    written_ = left_ = 0;
}

// The bytes sent since watchOutput that have left: neither those the driver still queues, nor
// more than 2400 baud carries from when each could start.
int SerialLine::bytesLeft(int fd) const {
    int queued = 0;
    if (ioctl(fd, TIOCOUTQ, &queued) != 0) queued = 0;
    Nanos onLine = lineFreeAt_ - monotonicNow();
    int carrying = onLine > 0 ? int((onLine + characterNanos - 1) / characterNanos) : 0;
    int left = written_ - std::max(queued, carrying);
    return std::clamp(left, left_, written_);
}

void SerialLine::reportBytesLeft(int fd) {
    int left = bytesLeft(fd);
    if (left == left_) return;
    left_ = left;
    if (watcher_) watcher_(left_);
}

// What is still queued never leaves.
void SerialLine::dropQueued(int fd) {
    written_ = bytesLeft(fd);
    left_ = written_;
    lineFreeAt_ = std::min(lineFreeAt_, monotonicNow());
}

bool SerialLine::sendByte(uint16_t value) {
    int fd = fd_.load();
    if (fd < 0) return false;
    unsigned char byte = static_cast<unsigned char>(value & 0xFF);
    Nanos deadline = monotonicNow() + Nanos(sendTimeoutMs) * msec;
    for (;;) {
        ssize_t n = ::write(fd, &byte, 1);
        if (n == 1) {
            outputPending_ = true;
            rest_.sent();
            ++written_;
            lineFreeAt_ = std::max(lineFreeAt_, monotonicNow()) + characterNanos;
            return true;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) {
            if (lostDevice(errno)) lose();
            return false;
        }
        short ev = waitFor(fd, POLLOUT, deadline, interrupted_);
        if (ev & (POLLHUP | POLLERR | POLLNVAL)) {
            lose();
            return false;
        }
        if (ev == 0) {
            // The exchange ends here; what is still queued must not reach the unit later.
            dropQueued(fd);
            tcflush(fd, TCOFLUSH);
            outputPending_ = false;
            return false;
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
        else if (now - progressAt >= Nanos(sendTimeoutMs) * msec) {
            dropQueued(fd);
            tcflush(fd, TCOFLUSH);
            return Drain::stalled;
        }
        before = queued;
        reportBytesLeft(fd);
        sleepUntil(now + std::min<Nanos>(queued * characterNanos, 100 * msec), interrupted_);
    }
    // What the queue no longer holds may still be in the hardware's own buffer.
    while (tcdrain(fd) != 0) {
        if (errno == EINTR) {
            tellInterrupted(interrupted_);
            continue;
        }
        if (lostDevice(errno)) return Drain::lost;
        break;
    }
    reportBytesLeft(fd);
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
    Nanos deadline = monotonicNow() + Nanos(receiveTimeoutMs_) * msec;
    for (;;) {
        unsigned char byte;
        ssize_t n = ::read(fd, &byte, 1);
        if (n == 1) {
            // The far end answered: what was sent before has reached it.
            Nanos now = monotonicNow();
            rest_.received(now);
            lineFreeAt_ = std::min(lineFreeAt_, now);
            reportBytesLeft(fd);
            return byte;
        }
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
            lose();  // hung up or gone
            return rxTimeout;
        }
        if (n < 0 && errno == EINTR) continue;
        // While bytes may still be on their way out, the wait is cut into steps that tell of them.
        Nanos until = deadline;
        if (watcher_ && left_ < written_) until = std::min(deadline, monotonicNow() + 10 * characterNanos);
        short ev = waitFor(fd, POLLIN, until, interrupted_);
        if (ev == 0) {
            if (until < deadline) {
                reportBytesLeft(fd);
                continue;
            }
            return rxTimeout;
        }
        if ((ev & (POLLHUP | POLLERR | POLLNVAL)) && !(ev & POLLIN)) {
            lose();
            return rxTimeout;
        }
    }
}

// Reads away what the device holds; the number of bytes, -1 when it is gone.
int SerialLine::discardInput(int fd) {
    unsigned char buffer[256];
    int total = 0;
    // Bounded: a device that reports data without end must not hold the program.
    for (int i = 0; i < 16; ++i) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            total += int(n);
            continue;
        }
        if (n == 0 || (n < 0 && lostDevice(errno))) return -1;
        break;
    }
    return total;
}

void SerialLine::flushInput() {
    if (!isOpen()) reopenForExchange();
    if (!isOpen()) return;
    int fd = fd_.load();
    int waiting = 0;
    if (ioctl(fd, FIONREAD, &waiting) == 0 && waiting > 0) rest_.inputWaiting();
    tcflush(fd, TCIFLUSH);
    int discarded = discardInput(fd);
    if (discarded < 0) lose();
    else if (discarded > 0) rest_.inputWaiting();
}

UnitRest::Heard SerialLine::listen(Nanos deadline) {
    int fd = fd_.load();
    if (fd < 0) return UnitRest::Heard::lost;
    short ev = waitFor(fd, POLLIN, deadline, interrupted_);
    if (ev & POLLIN) {
        int discarded = discardInput(fd);
        if (discarded >= 0) return discarded > 0 ? UnitRest::Heard::bytes : UnitRest::Heard::nothing;
    } else if (!(ev & (POLLHUP | POLLERR | POLLNVAL))) {
        return UnitRest::Heard::nothing;
    }
    lose();
    return UnitRest::Heard::lost;
}

void SerialLine::startExchange() {
    if (isOpen()) rest_.start();
}

void SerialLine::endExchange(bool complete) {
    rest_.end(complete, lineFreeAt_);
    if (complete) lock_.clearCutShort();
    else lock_.noteCutShort();
}

void SerialLine::pause(int milliseconds) { sleepUntil(monotonicNow() + Nanos(milliseconds) * msec, interrupted_); }
