#pragma once
// The monotonic clock that every wait and every time stamp of the program reads, the views' and the
// lines' alike: it is neither stretched nor cut short when the wall clock is set.
#include <ctime>

using Nanos = long long;

inline constexpr Nanos nanosPerMs = 1000000;
inline constexpr Nanos nanosPerSecond = 1000 * nanosPerMs;

Nanos monotonicNow();
timespec timespecOf(Nanos ns);
