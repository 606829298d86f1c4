#pragma once
// Writing a file so that a failure never destroys what was there before, and the file stays itself.
#include <string>
#include <string_view>

// Puts `contents` into the file at `path` as its whole contents; a symbolic link is followed to the
// file it names. The file keeps its owner, group, mode and hard links:
// - Normally a short hidden temporary beside it is written, synced and renamed over it, so that a
//   failure or a crash leaves the old file whole.
// - Where a rename could not keep the file itself (it has other hard links, its owner or group is one
//   the saver cannot give, its directory may not be written), the file is overwritten in place: the
//   whole contents written from its start, the rest cut off and synced.
// - Something that is not a regular file (a device) is written in place, without waiting on it.
// A file that may not be written is not touched. True when the file holds the new contents; a
// directory that cannot be synced after the rename does not change that. The temporary never stays.
bool replaceFileContents(const std::string& path, std::string_view contents);

// Puts `contents` into a new file at `path`, never replacing anything there: a temporary beside it
// is written and synced, then given the name only if no file (nor link) has it by then. False with
// errno EEXIST when the name was taken; the temporary never stays.
bool createFileContents(const std::string& path, std::string_view contents);
