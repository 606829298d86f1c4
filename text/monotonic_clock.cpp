/*
 * Folds the monotonic clock's timespec into one nanosecond count and splits counts back.
 */
#include "text/monotonic_clock.h"

Nanos monotonicNow() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return Nanos(ts.tv_sec) * nanosPerSecond + ts.tv_nsec;
}

timespec timespecOf(Nanos ns) { return timespec{time_t(ns / nanosPerSecond), long(ns % nanosPerSecond)}; }
