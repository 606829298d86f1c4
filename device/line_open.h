#pragma once
// Whether the port's line was taken into use, a local device or a port on the network, and if
// not, why: a value that the transfers and the command line put into words.
#include <string_view>

enum class LineOpen {
    opened,
    noPort,         // this machine has no device for the port
    missing,        // no such device (an adapter that is not plugged in)
    busy,           // another program holds it (for a port on the network: on this machine)
    noPermission,   // the user may not open it (not in the dialout group)
    notSerial,      // not a terminal device
    terminalInUse,  // a terminal that a user or a session has: this program's own, /dev/tty, a console
    notSettable,    // it would not take 2400 baud 8N1 raw (a server: did not confirm it, DTR on, RTS off)
    lost,           // it went away while in use, or came after the port was applied: a pseudo-terminal is
                    // opened again only when the port is applied; a port on the network was let go
    // A port on the network:
    badAddress,   // its address is not one (an item of ZEVLON7_PORTS); the fault has words of its own
    unresolved,   // the server's name has no address, or the name service did not answer in time
    refused,      // nothing listens on the port, or the server let the connection in and closed it
    unreachable,  // no answer from the server in time, or no way to it
    notRfc2217,   // the server does not take COM-PORT-OPTION
    broken,       // the connection ended while in use
    failed,       // any other reason the system gives
};

// The result of an open that failed with `err`.
LineOpen lineOpenOfErrno(int err);

// The reason in the program's words, to stand after the device's name or the address.
std::string_view lineOpenText(LineOpen result);
