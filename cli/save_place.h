#pragma once
// Whether the table read from the unit could be saved under a name: asked before the unit is read,
// so that a read does not take the unit's time for a file that cannot be.
#include <string>

// Empty when the name can take the file; else why not: the name is taken (and `replace` is not
// set), its folder is missing or not a folder, it is a folder, the file or the folder may not be
// written, or the folder takes no new file.
std::string savePlaceProblem(const std::string& path, bool replace);

// Why a save failed, from the error it ended with.
std::string saveFailureCause(const std::string& path, int err);
