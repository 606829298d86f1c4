#include "cli/port_choice.h"

#include <string_view>

#include "cli/messages.h"
#include "device/com_name.h"
#include "device/port_setting.h"

namespace {

ChosenPort portOf(const PortSetting& setting) {
    std::string device = currentDevice(setting);
    return {device, device.empty() ? comName(setting.portIndex) : device};
}

}  // namespace

bool choosePortForCommand(const std::string& option, ChosenPort& port) {
    // A path, or a network address (already checked): "rfc2217://" has its slashes too.
    if (option.find('/') != std::string::npos) {
        port = {option, option};
        return true;
    }
    PortSetting setting = machinePortSetting();
    if (!option.empty()) {
        setting.portIndex = int16_t(comIndexOfName(option));
        port = portOf(setting);
        return true;
    }
    switch (ConfigRead read = readPortConfig(setting)) {
    case ConfigRead::taken:
    // Without the file the screen program would ask; a command takes COM1, as it stands.
    case ConfigRead::missing: port = portOf(setting); return true;
    case ConfigRead::badPort: printMessage(badPortText, setting.configPath); return false;
    default:
        // A file that is there but cannot be read names a port all the same, only not which: COM1
        // would be a guess, and maybe another unit.
        printMessage(configUnreadableText, setting.configPath + ": " + std::string(configReadText(read)));
        return false;
    }
}
