#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <string>

#include "conventions/report.h"
#include "device/com_name.h"
#include "device/port_list.h"
#include "device/port_setting.h"
#include "programs/file_replace.h"

namespace {
constexpr off_t portDigitOffset = 15;

struct PortDigit {
    ConfigRead outcome;  // taken when the file could be read; badPort when it is shorter
    int digit = 0;
};

// The byte at the port digit's offset. Opened without waiting: a pipe or a device of that name
// must not hold up start-up.
PortDigit readPortDigit(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return {ConfigRead::missing};
        if (errno == EACCES || errno == EPERM) return {ConfigRead::noPermission};
        return {errno == ENXIO || errno == EISDIR ? ConfigRead::notRegularFile : ConfigRead::readFailed};
    }
    PortDigit result{ConfigRead::notRegularFile};
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        unsigned char c;
        ssize_t n;
        do n = pread(fd, &c, 1, portDigitOffset);
        while (n < 0 && errno == EINTR);
        if (n == 1) result = {ConfigRead::taken, c};
        else result = {n == 0 ? ConfigRead::badPort : ConfigRead::readFailed};
    }
    close(fd);
    return result;
}
}  // namespace

PortSetting machinePortSetting() {
    PortSetting setting;
    setting.devices = listSerialPorts();
    setting.portCount = int16_t(setting.devices.size());
    return setting;
}

std::string currentDevice(const PortSetting& setting) {
    if (setting.portIndex < 0 || size_t(setting.portIndex) >= setting.devices.size()) return {};
    return setting.devices[size_t(setting.portIndex)];
}

ConfigRead readPortConfig(PortSetting& setting) {
    PortDigit read = readPortDigit(setting.configPath);
    if (read.outcome != ConfigRead::taken) return read.outcome;
    const int index = comIndexOfDigit(read.digit);
    if (index < 0) return ConfigRead::badPort;
    // Kept even when out of range, so the port dialog opens preset with it.
    setting.portIndex = int16_t(index);
    if (index >= setting.portCount) return ConfigRead::badPort;
    return ConfigRead::taken;
}

std::string_view configReadText(ConfigRead outcome) {
    switch (outcome) {
    case ConfigRead::taken: return {};
    case ConfigRead::missing: return "nincs ilyen file";
    case ConfigRead::noPermission: return "nincs jog";
    case ConfigRead::notRegularFile: return "nem közönséges file";
    case ConfigRead::badPort: return "hibás port";
    case ConfigRead::readFailed: break;
    }
    return "olvasási hiba";
}

ConfigRead readConfig(PortSetting& setting, Reporter& reporter) {
    ConfigRead read = readPortConfig(setting);
    // A file that cannot be read is asked about as a missing one: the port is chosen and written anew.
    if (read == ConfigRead::badPort) reporter.report(messageError, badPortText);
    else if (read != ConfigRead::taken) reporter.report(messageError, missingConfigText);
    return read;
}

void writeConfig(const PortSetting& setting) {
    // Written as a program file is, whole, beside it and renamed over it: a link of that name is
    // replaced, never followed into another file, and a pipe or a device of that name is left alone.
    // A failure is no matter: the port stays applied for this run.
    char text[] = "Soros port: COM1";
    text[portDigitOffset] = comDigit(setting.portIndex);
    replaceFileContents(setting.configPath, std::string_view(text, sizeof text - 1), LinkRule::replace);
}
