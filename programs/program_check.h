#pragma once
// Whether a program holds only values the unit knows: the ranges of every field, by name.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "programs/switch_program.h"

// The eleven items of a program line in file order, the ten value fields and then the mark, as
// messages name them.
inline constexpr int programItemCount = valueFieldCount + 1;
inline constexpr int pulseMarkItem = valueFieldCount;
extern const std::array<std::string_view, programItemCount> itemNames;

// The values an item may hold, as a message says it: "0-23", "i vagy n".
std::string_view itemRange(int item);

// True when the unit pulses the program's relays: its mark says so or its moments coincide on a relay.
bool isPulseProgram(const SwitchProgram& p);

// Whether `value` lies in the range of value field `item` for the program `p`. A pulse length of 0
// is in range for a program that is not a pulse program: a fresh unit holds zeros everywhere.
bool valueInRange(const SwitchProgram& p, int item, int value);

// The first item of `p` (numbers and mark) outside its range, or none.
std::optional<int> firstItemOutOfRange(const SwitchProgram& p);

// "bekapcsolás óra 99, csak 0-23 lehet": the item, the value it holds and what it may hold.
std::string outOfRangeText(int item, std::string_view value);

// The same for program `index` of a table: "3. program: bekapcsolás óra 99, csak 0-23 lehet";
// empty when every value of every program is in range.
std::string tableOutOfRangeText(const ProgramTable& table);
