#pragma once
// The switch unit's bytes and record layouts, shared by the program and the simulated unit.
#include <array>
#include <cstdint>

#include "programs/switch_program.h"

inline constexpr uint8_t dcSetClock = 0xED;
inline constexpr uint8_t dcReadPrograms = 0xEE;
inline constexpr uint8_t dcWritePrograms = 0xEF;
inline constexpr uint8_t dcAck = 0x37;

// The unit's line: 2400 baud, 8 data bits, no parity, 1 stop bit; a character is 10 bits long.
inline constexpr int unitBaudRate = 2400;
inline constexpr long long characterNanos = 1000000000LL * 10 / unitBaudRate;

inline constexpr int unitRecordSize = 10;
inline constexpr int clockRecordSize = 5;
inline constexpr int programBlockSize = 25 * unitRecordSize;  // one acknowledged half of a write
inline constexpr int tableBytes = programCount * unitRecordSize;
inline constexpr int ackPauseMs = 100;  // the unit starts listening this long after its acknowledge

using UnitRecord = std::array<uint8_t, unitRecordSize>;

// relays, onDay, onHour, onMinute, offDay, offHour, offMinute, pulseSeconds, repeatType, repeatCount;
// each the low 8 bits of the numeric form.
UnitRecord toUnitRecord(const SwitchProgram& p);
// Sets the ten numeric forms only; texts and pulse mark are the caller's.
void setNumbers(SwitchProgram& p, const UnitRecord& r);
