/*
 * Judges a program's value fields and mark against fixed ranges and words the message for the
 * first item that fails. An item index ties it together: it picks the range, the range's text and
 * the item's name, so the tables must keep the order in which forEachValueField visits the fields.
 * The checks read the parsed numbers, not the texts, so the texts have to be parsed first.
 */
#include "programs/program_check.h"

namespace {

struct Range {
    int low, high;
};

// In file order: on hour, on minute, off hour, off minute, on day, off day, relays, repeat type,
// repeat count, pulse length.
constexpr std::array<Range, valueFieldCount> ranges = {{
    {0, 23},
    {0, 59},
    {0, 23},
    {0, 59},
    {0, 7},
    {0, 7},
    {0, 7},
    {0, 3},
    {0, 6},
    {1, 59},
}};
// Kept by hand beside the numeric ranges: a bound changed there must be changed here too, or the
// message contradicts the check.
constexpr std::array<std::string_view, programItemCount> rangeTexts = {
    "0-23", "0-59", "0-23", "0-59", "0-7", "0-7", "0-7", "0-3", "0-6", "1-59", "i vagy n",
};
constexpr int pulseSecondsItem = 9;

}  // namespace

const std::array<std::string_view, programItemCount> itemNames = {
    "bekapcsolás óra",
    "bekapcsolás perc",
    "kikapcsolás óra",
    "kikapcsolás perc",
    "bekapcsolás nap",
    "kikapcsolás nap",
    "relé",
    "ismétlés tipusa",
    "ismétlés száma",
    "idözítés",
    "idözítés jele",
};

std::string_view itemRange(int item) { return rangeTexts[size_t(item)]; }

bool isPulseProgram(const SwitchProgram& p) { return p.pulseMark == 'i' || pulseRuleHolds(p); }

bool valueInRange(const SwitchProgram& p, int item, int value) {
    const Range& r = ranges[size_t(item)];
    // Zero lies below the range's 1, so it is settled here: refused under mark i, accepted under
    // mark n unless the pulse rule holds.
    if (item == pulseSecondsItem && value == 0) return !isPulseProgram(p);
    return value >= r.low && value <= r.high;
}

std::optional<int> firstItemOutOfRange(const SwitchProgram& p) {
    int item = 0;
    std::optional<int> found;
    forEachValueField(p, [&](const auto& field) {
        if (!found && !valueInRange(p, item, field.number)) found = item;
        ++item;
    });
    if (!found && p.pulseMark != 'i' && p.pulseMark != 'n') found = pulseMarkItem;
    return found;
}

std::string outOfRangeText(int item, std::string_view value) {
    return std::string(itemNames[size_t(item)]) + " " + std::string(value) + ", csak " + std::string(itemRange(item)) +
           " lehet";
}

std::string tableOutOfRangeText(const ProgramTable& table) {
    for (int i = 0; i < programCount; ++i) {
        const SwitchProgram& p = table[size_t(i)];
        std::optional<int> item = firstItemOutOfRange(p);
        if (!item) continue;
        std::string value;
        int k = 0;
        forEachValueField(p, [&](const auto& field) {
            if (k++ == *item) value = std::to_string(field.number);
        });
        // Item 10 matches none of the fields counted 0 to 9, so value is still empty and the mark
        // supplies it.
        if (*item == pulseMarkItem) value = std::string(1, p.pulseMark);
        return std::to_string(i + 1) + ". program: " + outOfRangeText(*item, value);
    }
    return {};
}
