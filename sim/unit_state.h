#pragma once
// What the simulated unit remembers between runs: its 50 programs as records and its clock.
#include <array>
#include <cstdint>
#include <string>

#include "device/unit_protocol.h"

struct UnitState {
    std::array<uint8_t, tableBytes> programs{};
    std::array<uint8_t, clockRecordSize> clock{1, 1, 0, 0, 0};  // month, day, weekday, hour, minute
};

// A missing file gives the fresh state; a damaged one gives false and leaves `state` fresh.
bool loadUnitState(const std::string& path, UnitState& state);
// Written beside the old file and renamed over it, so a crash never leaves half a file.
bool saveUnitState(const std::string& path, const UnitState& state);
