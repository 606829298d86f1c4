#pragma once
// The program file format: a signature line and one line of eleven items per program.
#include <cstddef>
#include <string>
#include <string_view>

#include "programs/switch_program.h"

inline constexpr std::string_view programFileSignature = "KavrenostTarvesz";

// What the user is told when a program file cannot be used.
inline constexpr std::string_view notProgramFileText = "\x03Nem megfelelö file !";
inline constexpr std::string_view loadFailedText =
    "\x03"
    "Betöltés hiba!";
inline constexpr std::string_view saveFailedText = "\x03Mentés hiba !";

// The whole file as it is written: CR LF line ends, the items as the table holds their texts.
std::string formatProgramFile(const ProgramTable& table);

// The longest file there can be: the signature line and 50 lines with every item as wide as its field.
inline constexpr size_t programFileMaxSize = 18 + programCount * 28;
// The same bytes into `out`; their number is the result. Allocates nothing and makes no call a
// signal handler may not make, so that the table can still be written while the program is ending.
size_t formatProgramFileInto(const ProgramTable& table, char (&out)[programFileMaxSize]) noexcept;

enum class ProgramFileRead {
    loaded,          // the table now holds what the file reached
    openFailed,      // the file could not be opened
    readFailed,      // reading it failed part-way
    notProgramFile,  // wrong signature, an item too long for its field, or a NUL byte
};

// Reads a program file over `table`. Only a successful read changes the table; fields a short
// file does not reach keep their texts, and every record's numbers are parsed from its texts.
ProgramFileRead readProgramFile(const std::string& path, ProgramTable& table);
