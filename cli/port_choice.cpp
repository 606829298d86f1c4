#include "cli/port_choice.h"

#include <string_view>

#include "cli/messages.h"
#include "conventions/report.h"
#include "device/port_setting.h"

namespace {

// Keeps what readConfig would show in a message box.
class KeptMessage : public Reporter {
public:
    std::string text;
    void report(MessageKind, std::string_view message) override { text = message; }
};

ChosenPort portOf(const PortSession& session) {
    std::string device = currentDevice(session);
    return {device, device.empty() ? "COM" + std::to_string(session.portIndex + 1) : device};
}

}  // namespace

bool choosePortForCommand(const std::string& option, ChosenPort& port) {
    if (option.find('/') != std::string::npos) {
        port = {option, option};
        return true;
    }
    PortSession session = machinePortSession();
    if (!option.empty()) {
        session.portIndex = int16_t(option[3] - '1');
        port = portOf(session);
        return true;
    }
    KeptMessage message;
    if (readConfig(session, message) == 0 || message.text == missingConfigText) {
        // Without the file the screen program would ask; a command takes COM1, as it stands.
        port = portOf(session);
        return true;
    }
    printMessage(message.text, session.configPath);
    return false;
}
