#pragma once
// The five commands: send, read, clock, check and list.
#include "cli/options.h"

// Runs the command of `line` (its words already checked); the status to end with.
int runCommand(const CommandLine& line);
