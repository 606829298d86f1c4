#pragma once
// The ten value fields of a program as lists, for comparing programs field by field.
#include <string>
#include <vector>

#include "programs/switch_program.h"

inline std::vector<std::string> texts(const SwitchProgram& p) {
    std::vector<std::string> out;
    forEachValueField(p, [&](const auto& f) { out.emplace_back(f.view()); });
    return out;
}

inline std::vector<int> numbers(const SwitchProgram& p) {
    std::vector<int> out;
    forEachValueField(p, [&](const auto& f) { out.push_back(f.number); });
    return out;
}
