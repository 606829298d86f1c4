#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <string>

#include "conventions/report.h"
#include "device/port_list.h"
#include "device/port_setting.h"
#include "programs/file_replace.h"

namespace {
constexpr off_t portDigitOffset = 15;
constexpr int unreadable = -2, noDigit = -1;

// The byte at the port digit's offset, noDigit for a shorter file, unreadable when the file is not a
// regular one or cannot be read. Opened without waiting: a pipe or a device of that name must not
// hold up start-up.
int readPortDigit(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return unreadable;
    int result = unreadable;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        unsigned char c;
        ssize_t n;
        do n = pread(fd, &c, 1, portDigitOffset);
        while (n < 0 && errno == EINTR);
        result = n == 1 ? c : n == 0 ? noDigit : unreadable;
    }
    close(fd);
    return result;
}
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
    int c = readPortDigit(session.configPath);
    if (c == unreadable) {
        reporter.report(messageError, missingConfigText);
        return -10;
    }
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
    // Written as a program file is, whole, beside it and renamed over it: a link of that name is
    // replaced, never followed into another file, and a pipe or a device of that name is left alone.
    // A failure is no matter: the port stays applied for this run.
    char text[] = "Soros port: COM1";
    text[portDigitOffset] = char('1' + session.portIndex);
    replaceFileContents(session.configPath, std::string_view(text, sizeof text - 1), LinkRule::replace);
}
