/*
 * Moves single bytes over a descriptor and delays them so that they follow one another as on a
 * serial line. readByte takes what is waiting in one go and hands it out byte by byte; writeByte
 * waits out a byte's time before writing it. Both pace themselves with sleepUntil, which a stop
 * request cuts short.
 */
#include "sim/paced_link.h"

#include <poll.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <ctime>

PacedLink::PacedLink(int fd, bool paced, const volatile sig_atomic_t& stopRequested, const sigset_t& waitMask)
    : fd_(fd), characterTime_(paced ? characterTime : 0), stop_(stopRequested), waitMask_(waitMask) {}

bool PacedLink::sleepUntil(Nanos until) {
    for (;;) {
        if (stop_) return false;
        // ppoll may return early on a signal, so the time left is worked out afresh.
        Nanos left = until - monotonicNow();
        if (left <= 0) return true;
        timespec ts = timespecOf(left);
        ppoll(nullptr, 0, &ts, &waitMask_);
    }
}

int PacedLink::readByte(Nanos deadline) {
    // The deadline covers only the wait for new bytes; a byte already pending is returned even
    // after it has passed.
    while (next_ >= pending_.size()) {
        if (stop_) return stopped;
        timespec ts{};
        timespec* timeout = nullptr;
        if (deadline != 0) {
            Nanos left = deadline - monotonicNow();
            if (left <= 0) return timedOut;
            ts = timespecOf(left);
            timeout = &ts;
        }
        pollfd p{fd_, POLLIN, 0};
        int r = ppoll(&p, 1, timeout, &waitMask_);
        if (r < 0 && errno == EINTR) continue;
        if (r == 0) return timedOut;
        if (r < 0) return hungUp;
        uint8_t buffer[1024];
        ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return hungUp;
        pending_.assign(buffer, buffer + n);
        next_ = 0;
        arrival_ = monotonicNow();
    }
    // Bytes written together by the program follow one another on the line.
    inComplete_ = std::max(arrival_, inComplete_) + characterTime_;
    // With a character time T, three bytes read together at 0 are returned at T, 2T and 3T, but
    // all three have arrival 0.
    lastArrival_ = arrival_;
    if (!sleepUntil(inComplete_)) return stopped;
    return pending_[next_++];
}

bool PacedLink::writeByte(uint8_t byte) {
    // A byte asked for within a character time of the last one follows it back to back, as from
    // a transmitter that is kept fed; waking late must not stretch the line.
    Nanos now = monotonicNow();
    // With a character time of 4 and the last byte complete at 100, a call at 103 completes at 104
    // and a call at 110 at 114.
    outComplete_ = (now < outComplete_ + characterTime_ ? outComplete_ : now) + characterTime_;
    if (!sleepUntil(outComplete_)) return false;
    for (;;) {
        ssize_t n = ::write(fd_, &byte, 1);
        if (n == 1) return true;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd p{fd_, POLLOUT, 0};
            if (ppoll(&p, 1, nullptr, &waitMask_) < 0 && errno != EINTR) return false;
            if (stop_) return false;
            continue;
        }
        return false;
    }
}
