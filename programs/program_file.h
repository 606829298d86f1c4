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
    loaded,          // the table now holds the file's 50 programs
    openFailed,      // the file could not be opened
    readFailed,      // reading it failed part-way
    notProgramFile,  // wrong signature, fewer than 50 programs, an item too long for its field, a NUL byte
};

// Reads a program file over `table` as the menu's load does: a stream of words, the items of the
// 50 programs in turn, whatever the lines. Only a file that holds all 50 changes the table (a short
// one would leave the rest of the table as it was, under a cleared modified flag); every record's
// numbers are parsed from its texts, and values are taken as they stand.
ProgramFileRead readProgramFile(const std::string& path, ProgramTable& table);

// The same for a file that is to reach the unit or stand for it: it must be sound, the signature
// line and exactly 50 lines of eleven items, each item a number within its field's range (the
// mark i or n), then nothing but blanks. Else notProgramFile, and `fault` says where and why
// ("4. sor, 3. program: 10 elem, 11 kell").
ProgramFileRead readSoundProgramFile(const std::string& path, ProgramTable& table, std::string& fault);
