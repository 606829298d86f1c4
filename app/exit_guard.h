#pragma once
// Whatever ends the program, the terminal is given back and the serial line let go first.
#include "app/timer_app.h"

// Installs, for the rest of the run, what every way out of the program goes through:
// - every signal whose default action ends the program (SIGTERM, SIGHUP, which is also how an end
//   of input ends it, SIGINT, SIGQUIT, SIGUSR1, SIGPWR, the real-time ones and the rest), a fault
//   (SIGSEGV, SIGABRT, SIGBUS, SIGFPE and the like) and an uncaught exception: DTR and RTS are
//   dropped and the port's exclusive use lifted, the terminal is restored, and the program then
//   ends as that signal or exception ends it;
// - when such a signal comes from outside (any but a fault of the program's own) while the table
//   has unsaved changes, the table is first written to a rescue copy (see writeRescueCopy), which
//   standard error then names.
// The signals the program relies on are let through whatever mask it inherited. A signal it
// inherited as ignored stays ignored only where that is the user's choice: SIGINT and SIGQUIT (a
// shell's background job), and SIGHUP (nohup), for which a hang-up from outside changes nothing but
// the end of the input still ends the program as a hang-up would, rescue copy first.
// SIGPIPE and SIGXFSZ are ignored: a write they would stop fails and is reported as a failure.
void installExitGuard(AppState& state);

// Ends the program at once, from wherever it is, for a way out that cannot show the unsaved-changes
// question (F10 under the size notice): unsaved changes go to a rescue copy first, which standard
// error then names; the line and the terminal are given back and the program exits with status 0.
// Returns only when the changes could not be rescued: then the program goes on with them.
void quitWithRescueCopy();
