#pragma once
// The port's line as a command holds it: given back however the command ends, by a signal too.
#include "device/port_line.h"

// While it lives, SIGTERM, SIGINT and SIGHUP give the line back (releaseLineForSignal) before they
// end the command as they would have; at its end the line is let go (releaseLine) first. One at a time.
class CommandPort {
public:
    // `host` as for PortLine; tests give folders of their own.
    explicit CommandPort(HostPaths host = {});
    ~CommandPort();
    CommandPort(const CommandPort&) = delete;
    CommandPort& operator=(const CommandPort&) = delete;

    PortLine& line() { return line_; }

private:
    PortLine line_;
};
