#pragma once
// Whether the unit can keep its state in a file, asked before it serves anything.
#include <string>

// Empty when the file at `path` can be read (if it is there) and replaced whole as saveUnitState
// does it (written beside it, then renamed over it); else why not, e.g. "Permission denied".
std::string stateFileProblem(const std::string& path);
