#include <cstdio>
#include <string>

#include "conventions/report.h"
#include "device/port_list.h"
#include "device/port_setting.h"

namespace {
constexpr long portDigitOffset = 15;
}  // namespace

PortSession machinePortSession() {
    PortSession session;
    session.devices = listSerialPorts();
    session.portCount = int16_t(session.devices.size());
    return session;
}

uint16_t portBaseOf(int16_t portIndex) {
    static constexpr uint16_t bases[] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
    return portIndex >= 0 && portIndex < 4 ? bases[portIndex] : 0;
}

std::string currentDevice(const PortSession& session) {
    if (session.portIndex < 0 || size_t(session.portIndex) >= session.devices.size()) return {};
    return session.devices[size_t(session.portIndex)];
}

int16_t readConfig(PortSession& session, Reporter& reporter) {
    std::FILE* file = std::fopen(session.configPath.c_str(), "r");
    if (!file) {
        reporter.report(messageError, missingConfigText);
        return -10;
    }
    int c = std::fseek(file, portDigitOffset, SEEK_SET) == 0 ? std::fgetc(file) : EOF;
    std::fclose(file);
    if (c >= '1' && c <= '4') {
        // Kept even when out of range, so the port dialog opens preset with it.
        session.portIndex = int16_t(c - '1');
        if (c - '0' <= session.portCount) {
            applyPort(session);
            return 0;
        }
    }
    reporter.report(messageError, badPortText);
    return -10;
}

void applyPort(PortSession& session) {
    session.portBase = portBaseOf(session.portIndex);
    if (session.showIndicator) session.showIndicator("COM" + std::to_string(session.portIndex + 1));
}

void writeConfig(const PortSession& session) {
    std::FILE* file = std::fopen(session.configPath.c_str(), "w");
    if (!file) return;
    std::fputs("Soros port: COM", file);
    std::fputc('1' + session.portIndex, file);
    std::fclose(file);
}
