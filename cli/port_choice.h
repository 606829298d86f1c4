#pragma once
// The port a command uses for its one run; zevlon7.cfg is read as the screen program reads it,
// and never written.
#include <string>

struct ChosenPort {
    std::string device;  // the device or the network address; empty when this machine has none for the port
    std::string name;    // the device or the address, or COMn when there is none, for messages
};

// From --port (COM1-COM4, a path or a network address), else from zevlon7.cfg, else, when there is no zevlon7.cfg,
// COM1. False after a message when zevlon7.cfg names a port that this machine does not have, or is
// there but cannot be read.
bool choosePortForCommand(const std::string& option, ChosenPort& port);
