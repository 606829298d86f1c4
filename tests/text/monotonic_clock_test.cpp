/*
 * Checks that monotonicNow does not step back between readings, and that timespecOf splits a time
 * into whole seconds and a smaller rest.
 */
#include "text/monotonic_clock.h"

#include <gtest/gtest.h>

TEST(MonotonicClock, NeverGoesBackAndItsTimespecsHoldTheSameTime) {
    Nanos before = monotonicNow();
    for (int i = 0; i < 1000; ++i) {
        Nanos now = monotonicNow();
        ASSERT_GE(now, before);
        before = now;
    }
    // The last value must split into 3 seconds and 250 * nanosPerMs.
    for (Nanos ns : {Nanos(0), Nanos(1), nanosPerSecond - 1, nanosPerSecond, 3 * nanosPerSecond + 250 * nanosPerMs}) {
        timespec ts = timespecOf(ns);
        EXPECT_EQ(Nanos(ts.tv_sec) * nanosPerSecond + ts.tv_nsec, ns) << ns;
        EXPECT_LT(ts.tv_nsec, nanosPerSecond) << ns;
    }
}
