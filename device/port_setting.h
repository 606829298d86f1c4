#pragma once
// The chosen serial port: its number, its remembered setting in the configuration file, its indicator.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class Reporter;

struct PortSession {
    int16_t portCount = 0;             // ports of this machine, 0 to 7
    int16_t portIndex = 0;             // 0 = COM1 ... 3 = COM4
    uint16_t portBase = 0;             // UART base address of portIndex, set by applyPort
    uint16_t portSelection = 0;        // the port dialog's data block
    std::vector<std::string> devices;  // host device of COM1, COM2, ...
    std::function<void(std::string_view)> showIndicator;
    std::string configPath = "zevlon7.cfg";
};

// The port dialog's data block: the radio list's word.
static_assert(sizeof(PortSession::portSelection) == 2);

// A session for the ports of this machine (see listSerialPorts).
PortSession machinePortSession();

uint16_t portBaseOf(int16_t portIndex);
// The host device of the current port; empty when this machine has no such port.
std::string currentDevice(const PortSession& session);

// What the configuration file gave.
enum class ConfigRead {
    taken,           // the port was taken from it and applied
    missing,         // there is no such file
    noPermission,    // it may not be read
    notRegularFile,  // a folder, a pipe or a device of that name
    readFailed,      // reading it failed
    badPort,         // its port digit is missing, not 1 to 4, or beyond the ports of this machine
};

// Takes the port from the configuration file without a word; when the digit is 1 to 4 but beyond
// this machine's ports, portIndex is set all the same, for the port dialog's preset.
ConfigRead readPortConfig(PortSession& session);
// The cause, for a message that names the file.
std::string_view configReadText(ConfigRead outcome);

// 0 when the port was taken from the configuration file and applied; -10 after a message: the
// bad-port one, or for a file that is missing or cannot be read the missing-file one.
int16_t readConfig(PortSession& session, Reporter& reporter);
void applyPort(PortSession& session);
// A failed write is silent: the port stays applied for this run.
void writeConfig(const PortSession& session);

inline constexpr std::string_view missingConfigText =
    "\x03"
    "Allitsa be a soros portot !\n\x03 ";
inline constexpr std::string_view badPortText = "\x03Hibás soros port a ZEVLON7.CFG file-ban!\n";
