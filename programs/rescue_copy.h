#pragma once
// The copy of a table with unsaved changes, written when the program is ended from outside.
#include <climits>
#include <cstddef>

#include "programs/switch_program.h"

inline constexpr char rescueCopyName[] = "zevlon7-mentes.dat";
// Room for a folder's path, a slash and the name with the largest number added.
inline constexpr size_t rescueNameSize = PATH_MAX + 32;

// Learns where a copy may go when the working directory takes none: the user's home folder, then
// /var/tmp. Called once at start: a signal handler may neither read the environment nor look up
// the user.
void prepareRescuePlaces();

// What writeRescueCopy left; false only when it wrote no copy.
enum RescueWritten { rescueNotWritten = 0, rescueWritten, rescueMaybeIncomplete };

// Writes the table, as a program file, to a new file "zevlon7-mentes.dat", or when that name is
// taken "zevlon7-mentes-1.dat", "zevlon7-mentes-2.dat" and so on; an existing file is never opened.
// The copy goes into the working directory; where it cannot be written there (the folder may not
// be written, is gone or is full), into the places prepareRescuePlaces found, in order, and there
// with mode 0600, so that only the user can read it. `name` gets the copy's full path. A copy whose
// sync or close failed is kept, since it is the only one and may well be whole:
// rescueMaybeIncomplete. Makes only calls a signal handler may make.
RescueWritten writeRescueCopy(const ProgramTable& table, char (&name)[rescueNameSize]) noexcept;
