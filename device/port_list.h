#pragma once
// Which host devices stand for COM1, COM2, ...: the machine's serial ports in an order that does not
// change with the order adapters were plugged in or the machine started.
#include <string>
#include <vector>

inline constexpr int maxPortCount = 7;

struct SerialPort {
    std::string device;                    // what the port opens
    std::string kernelDevice;              // the device itself, /dev/ttyUSB0; empty when unknown
    std::vector<std::string> stableNames;  // the udev links to it, by-id then by-path, full paths
};

// Built-in UARTs that exist (ttyS* whose "type" is not 0) in numeric order, then USB and modem-class
// adapters (ttyUSB*, ttyACM*) in the order of the socket they are plugged into (their name in
// devRoot/serial/by-path), those without one after them by their name in by-id, then by the
// kernel's; at most maxPortCount. An adapter's port opens its by-path link, which stays with the
// socket whatever number the kernel gives the adapter. A set `portsVariable` (colon-separated
// device paths, COM1 first) replaces that list; an empty item keeps its place as a port with no
// device. An item may be a network address (rfc2217://HOST:PORT, tcp://HOST:PORT), whose own colons
// separate nothing; it is taken as it is.
std::vector<SerialPort> findSerialPorts(const std::string& sysTtyRoot, const std::string& devRoot,
                                        const char* portsVariable);
std::vector<std::string> listSerialPorts(const std::string& sysTtyRoot, const std::string& devRoot,
                                         const char* portsVariable);

// The ports of this machine: /sys/class/tty, /dev and the ZEVLON7_PORTS environment variable.
std::vector<SerialPort> findSerialPorts();
std::vector<std::string> listSerialPorts();
