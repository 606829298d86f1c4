#pragma once
// The screen program started on a terminal that cannot hold its screen.
#include "ui/terminal.h"

// Says why on standard error, before anything is written to the terminal; the status to end with.
int refuseTerminal(TerminalUnfit why);
