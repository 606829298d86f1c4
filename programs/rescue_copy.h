#pragma once
// The copy of a table with unsaved changes, written when the program is ended from outside.
#include <cstddef>

#include "programs/switch_program.h"

inline constexpr char rescueCopyName[] = "zevlon7-mentes.dat";
// Room for the name with the largest number added.
inline constexpr size_t rescueNameSize = 32;

// Writes the table, as a program file, to a new file in the working directory: "zevlon7-mentes.dat",
// or when that name is taken "zevlon7-mentes-1.dat", "zevlon7-mentes-2.dat" and so on; an existing
// file is never opened. The name used is put into `name`. False, with no file left, when no copy could
// be written. Makes only calls a signal handler may make.
bool writeRescueCopy(const ProgramTable& table, char (&name)[rescueNameSize]) noexcept;
