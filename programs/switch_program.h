#pragma once
// One switching program and the table of all 50, each value held as text and as number.
#include <array>
#include <concepts>
#include <cstdint>
#include <string_view>
#include <type_traits>

inline constexpr int programCount = 50;

// A value field: a NUL-terminated text of at most N-1 characters and its 16-bit number.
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

// Decimal parse: blanks, an optional sign, digits up to the first non-digit; no digit gives 0.
int16_t decimalParse(std::string_view text);

void setDefaults(ProgramTable& table);
void parseTexts(SwitchProgram& p);
// A number that does not fit its field becomes "**" (times) or "*" (selectors):
// visibly not a value, while the number itself is kept as it came.
inline constexpr std::string_view timeOverflowText = "**";
inline constexpr std::string_view selectorOverflowText = "*";
void formatTexts(SwitchProgram& p);
void applyPulseRule(SwitchProgram& p);
bool isUsed(const SwitchProgram& p);

// Texts of a value field written by the two rules (also used by the editor when it stores).
void formatTwoDigit(TimeField& f, int16_t value);
void formatDecimal(SelectorField& f, int16_t value);

// Display names, UTF-8; widths are in characters.
extern const std::array<std::string_view, 8> dayNames;          // 10 characters each
extern const std::array<std::string_view, 8> relayNames;        // 8 characters each
extern const std::array<std::string_view, 4> repeatTypeNames;   // 12, 5, 5, 12 characters
extern const std::array<std::string_view, 7> repeatCountNames;  // 6 characters each

// Iterates the ten value fields in file order, for code that treats them alike (const or not).
template <typename Program, typename F>
requires std::same_as<std::remove_const_t<Program>, SwitchProgram>
void forEachValueField(Program& p, F&& f) {
    f(p.onHour);
    f(p.onMinute);
    f(p.offHour);
    f(p.offMinute);
    f(p.onDay);
    f(p.offDay);
    f(p.relays);
    f(p.repeatType);
    f(p.repeatCount);
    f(p.pulseSeconds);
}
