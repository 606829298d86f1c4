// The configuration reader on any file: the first byte is the machine's port count (0 to 7),
// the rest the file. Either a port of this machine is taken, or one message says why not; a port
// that was taken is written back to a file of its own and read again the same.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "conventions/dialog_host.h"
#include "device/port_setting.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/memory_file.h"

namespace {

class MessageHost : public DialogHost {
public:
    std::vector<std::string> messages;
    int dialogs = 0;

    uint16_t executeDialog(TDialog*, void*) override { return ++dialogs, 11; }
    uint16_t execView(TDialog*) override { return ++dialogs, 11; }
    void messageBox(std::string_view text, uint16_t) override { messages.emplace_back(text); }
};

// A folder for the run, removed with what is in it at the end.
struct ScratchFolder {
    std::string dir;
    ScratchFolder() {
        char pattern[] = "/tmp/zevlon7-fuzz-XXXXXX";
        FUZZ_CHECK(mkdtemp(pattern) != nullptr);
        dir = pattern;
    }
    ~ScratchFolder() { std::filesystem::remove_all(dir); }
};

PortSetting settingOn(const std::string& configPath, int portCount) {
    PortSetting setting;
    setting.portCount = int16_t(portCount);
    setting.devices.assign(size_t(portCount), "/dev/null");
    setting.configPath = configPath;
    return setting;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int portCount = data[0] % 8;
    MemoryFile file(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    PortSetting setting = settingOn(file.path(), portCount);
    MessageHost host;

    ConfigRead result = readConfig(setting, host);
    FUZZ_CHECK(host.dialogs == 0);
    if (result != ConfigRead::taken) {
        FUZZ_CHECK(result == ConfigRead::badPort);
        FUZZ_CHECK(host.messages.size() == 1 && host.messages[0] == badPortText);
        return 0;
    }
    FUZZ_CHECK(host.messages.empty());
    FUZZ_CHECK(setting.portIndex >= 0 && setting.portIndex < portCount && setting.portIndex < 4);
    FUZZ_CHECK(!currentDevice(setting).empty());

    // The configuration is never written through a link, as the memory file's path is: the round
    // trip goes through a file of its own.
    static const ScratchFolder scratch;
    const std::string written = scratch.dir + "/zevlon7.cfg";
    std::filesystem::remove(written);
    PortSetting writer = settingOn(written, portCount);
    writer.portIndex = setting.portIndex;
    writeConfig(writer);
    PortSetting reader = settingOn(written, portCount);
    FUZZ_CHECK(readConfig(reader, host) == ConfigRead::taken);
    FUZZ_CHECK(reader.portIndex == setting.portIndex);
    return 0;
}
