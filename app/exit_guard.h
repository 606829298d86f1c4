#pragma once
// Whatever ends the program, the terminal is given back and the serial line let go first.
#include "app/timer_app.h"

// Installs, for the rest of the run, what every way out of the program goes through:
// - a signal that ends it from outside (SIGTERM, SIGHUP, which is also how an end of input ends it,
//   SIGINT and the others that end a process), a fault (SIGSEGV, SIGABRT, SIGBUS, SIGFPE and the
//   like) and an uncaught exception: DTR and RTS are dropped and the port's exclusive use lifted,
//   the terminal is restored, and the program then ends as that signal or exception ends it;
// - on a hang-up or SIGTERM while the table has unsaved changes, the table is first written to a
//   rescue copy in the working directory (see writeRescueCopy), which standard error then names.
// SIGPIPE and SIGXFSZ are ignored: a write they would stop fails and is reported as a failure.
void installExitGuard(AppState& state);

// Ends the program at once, from wherever it is, for a way out that cannot show the unsaved-changes
// question (F10 under the size notice): unsaved changes go to a rescue copy first, which standard
// error then names; the line and the terminal are given back and the program exits with status 0.
// Returns only when the changes could not be rescued: then the program goes on with them.
void quitWithRescueCopy();
