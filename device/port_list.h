#pragma once
// Which host devices stand for COM1, COM2, ...: the machine's serial ports in a fixed order.
#include <string>
#include <vector>

inline constexpr int maxPortCount = 7;

// Built-in UARTs that exist (ttyS* whose "type" is not 0), then ttyUSB*, then ttyACM*, each group in
// numeric order, at most maxPortCount. A set `portsVariable` (colon-separated device paths, COM1 first)
// replaces that list; an empty item keeps its place as a port with no device.
std::vector<std::string> listSerialPorts(const std::string& sysTtyRoot, const std::string& devRoot,
                                         const char* portsVariable);

// The list of this machine: /sys/class/tty, /dev and the ZEVLON7_PORTS environment variable.
std::vector<std::string> listSerialPorts();
