#pragma once
// The note the program keeps beside a device's lock after an exchange cut short tells of the cut
// while it holds a byte. Another user's note cannot be removed from the sticky lock folder; the
// next user's program empties it instead.
#include <sys/stat.h>

#include <string>

inline bool noteTellsOfACut(const std::string& note) {
    struct stat st;
    return lstat(note.c_str(), &st) == 0 && st.st_size > 0;
}
