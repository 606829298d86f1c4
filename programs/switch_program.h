#pragma once
// One switching program and the table of all 50, each value held as text and as number.
#include <array>
#include <concepts>
#include <cstdint>
#include <string_view>
#include <tuple>
#include <type_traits>

inline constexpr int programCount = 50;

// A value field: a NUL-terminated text of at most N-1 characters and its 16-bit number. Both are
// held at once and each counts in its own place: the text is what program files store, the table
// shows and the editor edits; the number is what is sent to the unit, what the pulse rule compares
// and what the checks of a value's range look at. parseTexts and formatTexts put them in step.
template <int N>
struct ValueField {
    char text[N] = {};
    int16_t number = 0;

    std::string_view view() const;
    void setText(std::string_view s);  // cut to N-1 characters
};

using TimeField = ValueField<3>;      // times and pulse length: two characters
using SelectorField = ValueField<2>;  // day, relay and repeat selectors: one character

struct SwitchProgram {
    TimeField onHour, onMinute, offHour, offMinute;
    SelectorField onDay, offDay, relays, repeatType, repeatCount;
    TimeField pulseSeconds;
    char pulseMark = 'n';  // 'i' pulse program, 'n' ordinary
};

using ProgramTable = std::array<SwitchProgram, programCount>;

// The ten value fields in file order: the one list of them, for code that treats them alike and for
// the item numbers 0 to 9 the checks and messages use.
inline constexpr auto valueFields =
    std::make_tuple(&SwitchProgram::onHour, &SwitchProgram::onMinute, &SwitchProgram::offHour,
                    &SwitchProgram::offMinute, &SwitchProgram::onDay, &SwitchProgram::offDay, &SwitchProgram::relays,
                    &SwitchProgram::repeatType, &SwitchProgram::repeatCount, &SwitchProgram::pulseSeconds);
inline constexpr int valueFieldCount = int(std::tuple_size_v<decltype(valueFields)>);

// Decimal parse: blanks, an optional sign, digits up to the first non-digit; no digit gives 0.
int16_t decimalParse(std::string_view text);

void setDefaults(ProgramTable& table);
void parseTexts(SwitchProgram& p);
// A number that does not fit its field becomes "**" (times) or "*" (selectors):
// visibly not a value, while the number itself is kept as it came.
inline constexpr std::string_view timeOverflowText = "**";
inline constexpr std::string_view selectorOverflowText = "*";
void formatTexts(SwitchProgram& p);
// Same on and off moments with a relay chosen: by its numbers, a pulse program.
bool pulseRuleHolds(const SwitchProgram& p);
void applyPulseRule(SwitchProgram& p);
bool isUsed(const SwitchProgram& p);

// Texts of a value field written by the two rules (also used by the editor when it stores).
void formatTwoDigit(TimeField& f, int16_t value);
void formatDecimal(SelectorField& f, int16_t value);
// The text of a field written by its kind's rule from its number.
inline void formatField(TimeField& f) { formatTwoDigit(f, f.number); }
inline void formatField(SelectorField& f) { formatDecimal(f, f.number); }

// Display names, UTF-8; widths are in characters.
extern const std::array<std::string_view, 8> dayNames;          // 10 characters each
extern const std::array<std::string_view, 8> relayNames;        // 8 characters each
extern const std::array<std::string_view, 4> repeatTypeNames;   // 12, 5, 5, 12 characters
extern const std::array<std::string_view, 7> repeatCountNames;  // 6 characters each

// Iterates the ten value fields of valueFields in file order (const or not).
template <typename Program, typename F>
requires std::same_as<std::remove_const_t<Program>, SwitchProgram>
void forEachValueField(Program& p, F&& f) {
    std::apply([&](auto... field) { (f(p.*field), ...); }, valueFields);
}
