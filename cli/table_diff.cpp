#include "cli/table_diff.h"

#include <array>
#include <span>
#include <string_view>

#include "device/unit_protocol.h"
#include "programs/program_check.h"

namespace {

// The program as the unit holds it once sent: the low 8 bits of each number, written as texts.
SwitchProgram asSent(const SwitchProgram& p) {
    SwitchProgram sent = p;
    setNumbers(sent, toUnitRecord(p));
    formatTexts(sent);
    return sent;
}

std::string_view trimmed(std::string_view s) {
    size_t first = s.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

using Names = std::span<const std::string_view>;

// The names the selectors' values are shown by, in file order; none for the times.
const std::array<Names, valueFieldCount> namesOf = {
    Names{}, Names{}, Names{}, Names{}, dayNames, dayNames, relayNames, repeatTypeNames, repeatCountNames, Names{},
};

// A selector by its name, or its number where it has none.
std::string shownField(const SelectorField& f, Names names) {
    if (f.number >= 0 && size_t(f.number) < names.size()) return std::string(trimmed(names[size_t(f.number)]));
    return std::to_string(f.number);
}

// The two digits of a time, or the number where they cannot hold it.
std::string shownField(const TimeField& f, Names) {
    return f.view() == timeOverflowText ? std::to_string(f.number) : std::string(f.view());
}

// A value of field `item` in the words of the program table: times as two digits, the selectors
// by their names, the pulse length (the last field) in seconds.
std::string shown(const SwitchProgram& p, int item) {
    std::string text;
    int k = 0;
    forEachValueField(p, [&](const auto& field) {
        if (k == item) text = shownField(field, namesOf[size_t(k)]);
        ++k;
    });
    return item == valueFieldCount - 1 ? text + "mp" : text;
}

std::vector<int> numbers(const SwitchProgram& p) {
    std::vector<int> out;
    forEachValueField(p, [&](const auto& field) { out.push_back(field.number); });
    return out;
}

}  // namespace

std::vector<std::string> tableDifferences(const ProgramTable& file, const ProgramTable& unit) {
    std::vector<std::string> lines;
    for (int i = 0; i < programCount; ++i) {
        SwitchProgram want = asSent(file[size_t(i)]), have = asSent(unit[size_t(i)]);
        std::vector<int> wantNumbers = numbers(want), haveNumbers = numbers(have);
        std::string line;
        for (int f = 0; f < programItemCount - 1; ++f) {
            if (wantNumbers[size_t(f)] == haveNumbers[size_t(f)]) continue;
            line += line.empty() ? ": " : "; ";
            line += std::string(itemNames[size_t(f)]) + ": file " + shown(want, f) + ", mikrogép " + shown(have, f);
        }
        if (line.empty()) continue;
        // The unit switches nothing by such a program, whatever its other fields hold.
        bool unused = !isUsed(want) && !isUsed(have);
        lines.push_back(std::to_string(i + 1) + ". program" + (unused ? " (nem használt)" : "") + line);
    }
    return lines;
}
