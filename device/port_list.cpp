/*
 * Builds the ordered list whose positions become COM1, COM2 and so on. A ports variable, when
 * given, is split and used in its own order; otherwise the tty folder is scanned for UARTs and
 * adapters, and the adapters are sorted by their udev link names. Both ways look up those links in
 * two maps, from kernel name to link path, read once at the start. The list is cut to maxPortCount
 * last, and listSerialPorts reduces the same result to the paths to open.
 */
#include "device/port_list.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string_view>

#include "device/network_address.h"

namespace fs = std::filesystem;

namespace {

// The numbers n of the entries named prefix + n, in numeric order.
std::vector<int> numberedEntries(const std::string& root, std::string_view prefix) {
    std::vector<int> numbers;
    std::error_code ec;
    // A folder that is missing or cannot be read sets ec, so the loop ends and the list stays
    // empty or partial instead of an exception being thrown.
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        int n = 0;
        const char* first = name.data() + prefix.size();
        const char* last = name.data() + name.size();
        auto [ptr, err] = std::from_chars(first, last, n);
        // The digits must run to the end of the name: with the prefix ttyS, "ttyS12" gives 12 and
        // "ttyS1a" is skipped.
        if (err == std::errc() && ptr == last) numbers.push_back(n);
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// A ttyS entry exists for every possible UART; only a nonzero type means the hardware is there.
bool uartPresent(const std::string& entry) {
    std::ifstream in(entry + "/type");
    int type = 0;
    // A type file that is missing or holds no number counts as no hardware.
    return bool(in >> type) && type != 0;
}

// The items of ZEVLON7_PORTS: device paths and network addresses, whose own colons separate nothing.
std::vector<std::string> splitPaths(std::string_view list) {
    std::vector<std::string> paths;
    for (;;) {
        size_t colon = list.find(':', networkAddressLength(list));
        paths.emplace_back(list.substr(0, colon));
        if (colon == std::string_view::npos) break;
        list.remove_prefix(colon + 1);
    }
    // Only the wholly empty list is dropped: ":" still gives two ports without a device, which
    // keep their COM numbers.
    if (list.empty() && paths.size() == 1) paths.clear();  // set but empty: no port at all
    return paths;
}

std::string lastPart(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The udev links of a folder under devRoot/serial, by the kernel name each points to.
std::multimap<std::string, std::string> linksIn(const std::string& folder) {
    std::multimap<std::string, std::string> links;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string target = fs::read_symlink(it->path(), ec).string();
        if (ec) {
            // An entry that is no link is skipped; the error must be cleared, or the loop
            // condition would end the scan here.
            ec.clear();
            continue;
        }
        links.emplace(lastPart(target), it->path().string());
    }
    return links;
}

std::vector<std::string> linksTo(const std::multimap<std::string, std::string>& links, const std::string& kernelName) {
    std::vector<std::string> found;
    for (auto [it, end] = links.equal_range(kernelName); it != end; ++it) found.push_back(it->second);
    // Links come in directory order, which is not fixed; sorting makes the caller's front() the
    // same choice on each run.
    std::sort(found.begin(), found.end());
    return found;
}

// Orders names as people do: runs of digits by their value, so that usb-0:2 comes before usb-0:10.
bool naturalLess(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        bool da = a[i] >= '0' && a[i] <= '9', db = b[j] >= '0' && b[j] <= '9';
        if (da && db) {
            size_t ei = i, ej = j;
            while (ei < a.size() && a[ei] >= '0' && a[ei] <= '9') ++ei;
            while (ej < b.size() && b[ej] >= '0' && b[ej] <= '9') ++ej;
            std::string_view na = a.substr(i, ei - i), nb = b.substr(j, ej - j);
            while (na.size() > 1 && na.front() == '0') na.remove_prefix(1);
            while (nb.size() > 1 && nb.front() == '0') nb.remove_prefix(1);
            // Without leading zeros the longer run is the larger number, and runs of equal length
            // compare as text, so no conversion can overflow: "007" becomes "7" and comes before
            // "10".
            if (na.size() != nb.size()) return na.size() < nb.size();
            if (na != nb) return na < nb;
            // Equal values may differ in length, as "01" and "1" do, so each side skips its own
            // run.
            i = ei, j = ej;
            continue;
        }
        if (a[i] != b[j]) return a[i] < b[j];
        ++i, ++j;
    }
    // One name is used up: the one with less left comes first, and two used up together are not
    // less, as sorting requires.
    return a.size() - i < b.size() - j;
}

struct Adapter {
    SerialPort port;
    int rank;         // 0 with a by-path name, 1 with a by-id name, 2 with neither
    std::string key;  // that name
};

}  // namespace

std::vector<SerialPort> findSerialPorts(const std::string& sysTtyRoot, const std::string& devRoot,
                                        const char* portsVariable) {
    const auto byId = linksIn(devRoot + "/serial/by-id"), byPath = linksIn(devRoot + "/serial/by-path");
    auto stableNames = [&](const std::string& kernelName) {
        std::vector<std::string> names = linksTo(byId, kernelName);
        for (std::string& p : linksTo(byPath, kernelName)) names.push_back(p);
        return names;
    };
    std::vector<SerialPort> ports;
    // Null means the variable is unset and the machine is scanned; a set but empty one gives no
    // ports.
    if (portsVariable) {
        for (std::string& path : splitPaths(portsVariable)) {
            char real[PATH_MAX];
            // A network address names no device here: it is listed as it is, never looked up.
            bool isDevice = !path.empty() && !isNetworkAddress(path) && realpath(path.c_str(), real);
            // realpath follows a by-id or by-path link to the kernel's device, whose name finds
            // the other links. A path that does not resolve is still listed, with kernelDevice
            // empty, so later ports keep their numbers.
            std::string device = isDevice ? std::string(real) : "";
            ports.push_back(
                {path, device, device.empty() ? std::vector<std::string>{} : stableNames(lastPart(device))});
        }
    } else {
        for (int n : numberedEntries(sysTtyRoot, "ttyS"))
            if (uartPresent(sysTtyRoot + "/ttyS" + std::to_string(n))) {
                std::string name = "ttyS" + std::to_string(n);
                ports.push_back({devRoot + "/" + name, devRoot + "/" + name, stableNames(name)});
            }
        std::vector<Adapter> adapters;
        for (std::string_view prefix : {"ttyUSB", "ttyACM"})
            for (int n : numberedEntries(sysTtyRoot, prefix)) {
                std::string name = std::string(prefix) + std::to_string(n);
                std::vector<std::string> socket = linksTo(byPath, name), id = linksTo(byId, name);
                // Starts as an adapter without links, opened by its kernel name; a by-path link
                // replaces the path to open, while a by-id link changes only its place in the
                // order.
                Adapter a{{devRoot + "/" + name, devRoot + "/" + name, stableNames(name)}, 2, name};
                if (!socket.empty())
                    a = {{socket.front(), a.port.kernelDevice, a.port.stableNames}, 0, lastPart(socket.front())};
                else if (!id.empty()) a.rank = 1, a.key = lastPart(id.front());
                adapters.push_back(a);
            }
        // Rank 2 entries compare equal, so the sort must be stable to keep them in the order they
        // were added.
        std::stable_sort(adapters.begin(), adapters.end(), [](const Adapter& x, const Adapter& y) {
            // Without a stable name the kernel's order stands: ttyUSB, then ttyACM, each by number.
            return x.rank != y.rank ? x.rank < y.rank : x.rank < 2 && naturalLess(x.key, y.key);
        });
        for (Adapter& a : adapters) ports.push_back(a.port);
    }
    // Cuts from the end, so UARTs push adapters out: four UARTs and five adapters leave three
    // adapters.
    if (ports.size() > size_t(maxPortCount)) ports.resize(maxPortCount);
    return ports;
}

std::vector<std::string> listSerialPorts(const std::string& sysTtyRoot, const std::string& devRoot,
                                         const char* portsVariable) {
    std::vector<std::string> devices;
    for (SerialPort& p : findSerialPorts(sysTtyRoot, devRoot, portsVariable)) devices.push_back(p.device);
    return devices;
}

std::vector<SerialPort> findSerialPorts() {
    return findSerialPorts("/sys/class/tty", "/dev", std::getenv("ZEVLON7_PORTS"));
}

std::vector<std::string> listSerialPorts() {
    return listSerialPorts("/sys/class/tty", "/dev", std::getenv("ZEVLON7_PORTS"));
}
