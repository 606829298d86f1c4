#pragma once
// What the unit holds against what a program file says, as the unit would hold that file.
#include <string>
#include <vector>

#include "programs/switch_program.h"

// One line for each program whose bytes on the wire differ, naming each field that differs with
// the file's value and the unit's as the program table shows them (Mindig, Relé12, Napi, 7-szer,
// 05mp); a program that neither side uses is marked so. No line when they hold the same.
std::vector<std::string> tableDifferences(const ProgramTable& file, const ProgramTable& unit);
