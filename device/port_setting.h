#pragma once
// The serial port in use: its number among the ports of this machine, remembered in zevlon7.cfg.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class Reporter;

struct PortSetting {
    int16_t portCount = 0;             // ports of this machine, 0 to 7
    int16_t portIndex = 0;             // 0 = COM1 ... 3 = COM4
    std::vector<std::string> devices;  // host device of COM1, COM2, ...
    std::string configPath = "zevlon7.cfg";
};

// The setting for the ports of this machine (see listSerialPorts).
PortSetting machinePortSetting();

// The host device of the current port; empty when this machine has no such port.
std::string currentDevice(const PortSetting& setting);

// What the configuration file gave.
enum class ConfigRead {
    taken,           // the port was taken from it: portIndex holds it
    missing,         // there is no such file
    noPermission,    // it may not be read
    notRegularFile,  // a folder, a pipe or a device of that name
    readFailed,      // reading it failed
    badPort,         // its port digit is missing, not 1 to 4, or beyond the ports of this machine
};

// Takes the port from the configuration file without a word; when the digit is 1 to 4 but beyond
// this machine's ports, portIndex is set all the same, for the port dialog's preset.
ConfigRead readPortConfig(PortSetting& setting);
// The cause, for a message that names the file.
std::string_view configReadText(ConfigRead outcome);

// The same, and when no port was taken a message: the bad-port one, or for a file that is missing
// or cannot be read the missing-file one.
ConfigRead readConfig(PortSetting& setting, Reporter& reporter);
// A failed write is silent: the port stays in use for this run.
void writeConfig(const PortSetting& setting);

inline constexpr std::string_view missingConfigText =
    "\x03"
    "Allitsa be a soros portot !\n\x03 ";
inline constexpr std::string_view badPortText = "\x03Hibás soros port a ZEVLON7.CFG file-ban!\n";
