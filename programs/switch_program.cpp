/*
 * Converts the fields of a switching program between text and number, fills a table with defaults
 * and works out the pulse mark. After texts change, parseTexts has to run before pulseRuleHolds or
 * isUsed, which look at numbers alone; after numbers change, formatTexts renews the texts.
 */
#include "programs/switch_program.h"

#include <cstdio>
#include <cstring>

template <int N>
std::string_view ValueField<N>::view() const {
    return std::string_view(text, strnlen(text, N));
}

template <int N>
void ValueField<N>::setText(std::string_view s) {
    // Clearing first leaves a NUL after a text of any length, so s must not view this same field.
    // "123" put in a TimeField is stored as "12".
    std::memset(text, 0, N);
    std::memcpy(text, s.data(), s.size() < size_t(N - 1) ? s.size() : size_t(N - 1));
}

// The member bodies are in this file only, so a field of another size needs its own line here to
// link.
template struct ValueField<3>;
template struct ValueField<2>;

int16_t decimalParse(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' ||
                               text[i] == '\v' || text[i] == '\f'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Masking at each digit keeps value below 65536, so the next step cannot overflow an int.
    // "70000" ends as 70000 - 65536 = 4464, and "40000" comes back as -25536.
    int value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = (value * 10 + (text[i] - '0')) & 0xFFFF;  // 16-bit wrap, as the field holds
    return int16_t(negative ? -value : value);
}

void formatTwoDigit(TimeField& f, int16_t value) {
    char buf[8];
    if (value < 0 || value > 99) f.setText(timeOverflowText);
    else {
        std::snprintf(buf, sizeof buf, "%02d", value);
        f.setText(buf);
    }
    f.number = value;
}

void formatDecimal(SelectorField& f, int16_t value) {
    if (value < 0 || value > 9) f.setText(selectorOverflowText);
    else {
        char buf[2] = {char('0' + value), 0};
        f.setText(buf);
    }
    f.number = value;
}

void parseTexts(SwitchProgram& p) {
    // An overflow text such as "**" has no digit and parses to 0, so a number of 120 kept by
    // formatTwoDigit is lost here.
    forEachValueField(p, [](auto& field) { field.number = decimalParse(field.view()); });
}

void formatTexts(SwitchProgram& p) {
    forEachValueField(p, [](auto& field) { formatField(field); });
}

bool pulseRuleHolds(const SwitchProgram& p) {
    return p.onHour.number == p.offHour.number && p.onMinute.number == p.offMinute.number &&
           p.onDay.number == p.offDay.number && p.relays.number != 0;
}

void applyPulseRule(SwitchProgram& p) { p.pulseMark = pulseRuleHolds(p) ? 'i' : 'n'; }

bool isUsed(const SwitchProgram& p) { return p.relays.number != 0; }

namespace {
// In file order: 12:00 to 12:00, every selector 0, a pulse of one second.
constexpr std::array<std::string_view, valueFieldCount> defaultTexts = {"12", "00", "12", "00", "0",
                                                                        "0",  "0",  "0",  "0",  "01"};
}  // namespace

void setDefaults(ProgramTable& table) {
    for (SwitchProgram& p : table) {
        size_t item = 0;
        forEachValueField(p, [&](auto& field) { field.setText(defaultTexts[item++]); });
        parseTexts(p);
        // The mark applyPulseRule would give too: the on and off moments are equal, but relays is
        // 0.
        p.pulseMark = 'n';
    }
}

const std::array<std::string_view, 8> dayNames = {
    " Hétfö    ", " Kedd     ", " Szerda   ", " Csütörtök", " Péntek   ", " Szombat  ", " Vasárnap ", " Mindig   ",
};
// The index is a sum of 1, 2 and 4 for relays 1, 2 and 3: entry 5 names relays 1 and 3.
const std::array<std::string_view, 8> relayNames = {
    " -------", " Relé1  ", " Relé 2 ", " Relé12 ", " Relé  3", " Relé1 3", " Relé 23", " Relé123",
};
const std::array<std::string_view, 4> repeatTypeNames = {" Nincs      ", " Napi", " Heti", " Mindig     "};
const std::array<std::string_view, 7> repeatCountNames = {"1-szer", "2-szer", "3-szor", "4-szer",
                                                          "5-ször", "6-szor", "7-szer"};
