#pragma once
// The program's command line: with words, a command runs without the screen, as the shell, scripts
// and cron use it.

// Runs the command that argv gives, or prints the usage or the version; the status to end with.
int runCommandLine(int argc, char** argv);

// The screen program was started without a terminal: one line on standard error, and the status.
int refuseWithoutTerminal();
