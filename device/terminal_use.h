#pragma once
// Whether a terminal device is someone's terminal: sending the unit's bytes into it, at 2400 baud
// raw, would take it from the user or the session that has it.

// True for the open terminal `fd` when it is /dev/tty or the console, the terminal of this
// program's standard streams, or the controlling terminal of a session (a login on a serial
// console, another user's terminal window).
bool isTerminalInUse(int fd);
