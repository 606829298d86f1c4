#include "device/port_list.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace fs = std::filesystem;

namespace {

// The numbers n of the entries named prefix + n, in numeric order.
std::vector<int> numberedEntries(const std::string& root, std::string_view prefix) {
    std::vector<int> numbers;
    std::error_code ec;
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        int n = 0;
        const char* first = name.data() + prefix.size();
        const char* last = name.data() + name.size();
        auto [ptr, err] = std::from_chars(first, last, n);
        if (err == std::errc() && ptr == last) numbers.push_back(n);
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// A ttyS entry exists for every possible UART; only a nonzero type means the hardware is there.
bool uartPresent(const std::string& entry) {
    std::ifstream in(entry + "/type");
    int type = 0;
    return bool(in >> type) && type != 0;
}

std::vector<std::string> splitPaths(std::string_view list) {
    std::vector<std::string> paths;
    for (;;) {
        size_t colon = list.find(':');
        paths.emplace_back(list.substr(0, colon));
        if (colon == std::string_view::npos) break;
        list.remove_prefix(colon + 1);
    }
    if (list.empty() && paths.size() == 1) paths.clear();  // set but empty: no port at all
    return paths;
}

}  // namespace

std::vector<std::string> listSerialPorts(const std::string& sysTtyRoot, const std::string& devRoot,
                                         const char* portsVariable) {
    std::vector<std::string> ports;
    if (portsVariable) {
        ports = splitPaths(portsVariable);
    } else {
        for (int n : numberedEntries(sysTtyRoot, "ttyS"))
            if (uartPresent(sysTtyRoot + "/ttyS" + std::to_string(n)))
                ports.push_back(devRoot + "/ttyS" + std::to_string(n));
        for (std::string_view prefix : {"ttyUSB", "ttyACM"})
            for (int n : numberedEntries(sysTtyRoot, prefix))
                ports.push_back(devRoot + "/" + std::string(prefix) + std::to_string(n));
    }
    if (ports.size() > size_t(maxPortCount)) ports.resize(maxPortCount);
    return ports;
}

std::vector<std::string> listSerialPorts() {
    return listSerialPorts("/sys/class/tty", "/dev", std::getenv("ZEVLON7_PORTS"));
}
