#pragma once
// Waits that end at a deadline on the monotonic clock: a wait measured this way is neither
// stretched nor cut short when the wall clock is set.
#include <poll.h>
#include <ctime>
#include <functional>

#include "text/monotonic_clock.h"

// A moment of the real-time clock (a file's time) on the monotonic clock.
Nanos monotonicOf(const timespec& real);
// A wait that a signal cuts short calls `interrupted` (when set), outside the signal handler, and
// goes on to its deadline.
using Interrupted = std::function<void()>;
// Sleeps until `until`, through signals.
void sleepUntil(Nanos until, const Interrupted& interrupted = {});
// Waits for `events` on `fd` until `deadline`; the revents, 0 when the deadline passed, POLLERR
// when the wait itself failed.
short waitFor(int fd, short events, Nanos deadline, const Interrupted& interrupted = {});
// Tells `interrupted`, when set, that a signal cut a wait short.
void tellInterrupted(const Interrupted& interrupted);
