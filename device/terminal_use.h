#pragma once
// Whether a terminal device is someone's terminal: sending the unit's bytes into it, at 2400 baud
// raw, would take it from the user or the session that has it.
#include <string>

// True for the open terminal `fd` when it is /dev/tty or the console, the terminal of this
// program's standard streams, or the controlling terminal of a session (of any process that
// `procRoot`, normally /proc, lists).
bool isTerminalInUse(int fd, const std::string& procRoot = "/proc");
