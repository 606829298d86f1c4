#include "cli/table_diff.h"

#include <array>
#include <string_view>

#include "device/unit_protocol.h"

namespace {

// In the order of the program file's items.
constexpr std::array<std::string_view, 10> fieldNames = {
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
};

// The program as the unit holds it once sent: the low 8 bits of each number, written as texts.
SwitchProgram asSent(const SwitchProgram& p) {
    SwitchProgram sent = p;
    setNumbers(sent, toUnitRecord(p));
    formatTexts(sent);
    return sent;
}

// The field's text, or its number where the text cannot hold it.
std::vector<std::string> texts(const SwitchProgram& p) {
    std::vector<std::string> out;
    forEachValueField(p, [&](const auto& field) {
        bool fits = field.view() != timeOverflowText && field.view() != selectorOverflowText;
        out.push_back(fits ? std::string(field.view()) : std::to_string(field.number));
    });
    return out;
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
        std::vector<std::string> wantTexts = texts(want), haveTexts = texts(have);
        std::string line;
        for (size_t f = 0; f < fieldNames.size(); ++f) {
            if (wantNumbers[f] == haveNumbers[f]) continue;
            line += line.empty() ? ": " : "; ";
            line += std::string(fieldNames[f]) + ": file " + wantTexts[f] + ", mikrogép " + haveTexts[f];
        }
        if (!line.empty()) lines.push_back(std::to_string(i + 1) + ". program" + line);
    }
    return lines;
}
