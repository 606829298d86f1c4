#pragma once
// The statuses a command ends with, one for each kind of outcome, as the manual page lists them.

enum ExitStatus : int {
    exitDone = 0,
    exitDifferent = 1,  // check: the unit's programs differ from the file's
    exitUsage = 2,      // a wrong command line, or the screen program without a terminal
    exitFile = 3,       // a program file that cannot be read, is not one, or cannot be saved
    exitPort = 4,       // the port cannot be opened
    exitUnit = 5,       // the unit did not answer, or answered wrong
};
