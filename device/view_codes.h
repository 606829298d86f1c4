#pragma once
// The view layer's result codes that the transfers return.
#include <cstdint>

inline constexpr uint16_t cmCancel = 11;
inline constexpr uint16_t cmYes = 12;
