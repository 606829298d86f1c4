// The configuration reader on any file: the first byte is the machine's port count (0 to 7),
// the rest the file. Either the port is applied, or one message says why not; a port that was
// applied is written back to a file of its own and read again the same.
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

PortSession sessionOn(const std::string& configPath, int portCount, std::vector<std::string>& shown) {
    PortSession session;
    session.portCount = int16_t(portCount);
    session.devices.assign(size_t(portCount), "/dev/null");
    session.configPath = configPath;
    session.showIndicator = [&shown](std::string_view text) { shown.emplace_back(text); };
    return session;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int portCount = data[0] % 8;
    MemoryFile file(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    std::vector<std::string> shown;
    PortSession session = sessionOn(file.path(), portCount, shown);
    MessageHost host;

    int16_t result = readConfig(session, host);
    FUZZ_CHECK(host.dialogs == 0);
    if (result != 0) {
        FUZZ_CHECK(result == -10);
        FUZZ_CHECK(host.messages.size() == 1 && host.messages[0] == badPortText);
        FUZZ_CHECK(shown.empty() && session.portBase == 0);
        return 0;
    }
    FUZZ_CHECK(host.messages.empty());
    FUZZ_CHECK(session.portIndex >= 0 && session.portIndex < portCount && session.portIndex < 4);
    FUZZ_CHECK(session.portBase == portBaseOf(session.portIndex) && session.portBase != 0);
    FUZZ_CHECK(shown.size() == 1 && shown[0] == "COM" + std::to_string(session.portIndex + 1));
    FUZZ_CHECK(!currentDevice(session).empty());

    // The configuration is never written through a link, as the memory file's path is: the round
    // trip goes through a file of its own.
    static const ScratchFolder scratch;
    const std::string written = scratch.dir + "/zevlon7.cfg";
    std::filesystem::remove(written);
    std::vector<std::string> shownAgain;
    PortSession writer = sessionOn(written, portCount, shownAgain);
    writer.portIndex = session.portIndex;
    writeConfig(writer);
    PortSession reader = sessionOn(written, portCount, shownAgain);
    FUZZ_CHECK(readConfig(reader, host) == 0);
    FUZZ_CHECK(reader.portIndex == session.portIndex);
    return 0;
}
