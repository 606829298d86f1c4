#pragma once
// Writing a file so that a failure never destroys what was there before.
#include <string>
#include <string_view>

// Replaces the file at `path` with `contents`: writes a temporary file beside the target, syncs it,
// renames it over the target and syncs the directory. An existing file keeps its permissions and a
// symbolic link is followed to the file it names. Something that is not a regular file (a device)
// is written in place. A file that may not be written is not replaced. On any failure the
// temporary is removed, the old file is left as it was, and the result is false.
bool replaceFileContents(const std::string& path, std::string_view contents);
