/*
 * Turns file times into monotonic moments and waits for a moment or for a descriptor, carrying on
 * after signals.
 */
#include "device/deadline.h"

#include <cerrno>

Nanos monotonicOf(const timespec& real) {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    // A time 3 s in the past gives now minus 3 s; one in the future gives a moment still ahead.
    Nanos ago = (Nanos(now.tv_sec) - real.tv_sec) * nanosPerSecond + (now.tv_nsec - real.tv_nsec);
    return monotonicNow() - ago;
}

void tellInterrupted(const Interrupted& interrupted) {
    if (interrupted) interrupted();
}

void sleepUntil(Nanos until, const Interrupted& interrupted) {
    // The end is an absolute time, so sleeping again after a signal does not lengthen the wait.
    timespec ts = timespecOf(until);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) tellInterrupted(interrupted);
}

short waitFor(int fd, short events, Nanos deadline, const Interrupted& interrupted) {
    for (;;) {
        // Worked out anew each round: ppoll takes a duration, and starting over with the full one
        // after every signal could put off the deadline without end.
        Nanos left = deadline - monotonicNow();
        if (left <= 0) return 0;
        pollfd p{fd, events, 0};
        timespec ts = timespecOf(left);
        int r = ppoll(&p, 1, &ts, nullptr);
        // May hold POLLERR, POLLHUP or POLLNVAL, which poll reports without being asked.
        if (r > 0) return p.revents;
        if (r == 0) return 0;
        if (errno != EINTR) return POLLERR;
        tellInterrupted(interrupted);
    }
}
