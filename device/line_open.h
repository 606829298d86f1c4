#pragma once
// Whether the serial line's device was taken into use, and if not, why: a value that the
// transfers and the command line put into words.
#include <string_view>

enum class LineOpen {
    opened,
    noPort,         // this machine has no device for the port
    missing,        // no such device (an adapter that is not plugged in)
    busy,           // another program holds it
    noPermission,   // the user may not open it (not in the dialout group)
    notSerial,      // not a terminal device
    terminalInUse,  // a terminal that a user or a session has: this program's own, /dev/tty, a console
    notSettable,    // it would not take 2400 baud 8N1 raw
    lost,           // it went away while in use, or came after the port was applied: a pseudo-terminal is
                    // opened again only when the port is applied
    failed,         // any other reason the system gives
};

// The result of an open that failed with `err`.
LineOpen lineOpenOfErrno(int err);

// The reason in the program's words, to stand after the device's name.
std::string_view lineOpenText(LineOpen result);
