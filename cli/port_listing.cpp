#include "cli/port_listing.h"

#include "cli/messages.h"
#include "device/com_name.h"

std::string portListing(const std::vector<SerialPort>& ports) {
    std::string out;
    for (size_t i = 0; i < ports.size(); ++i) {
        const SerialPort& p = ports[i];
        std::string device = p.device.empty() ? "(nincs eszköz)" : shownSafely(p.device);
        // A port opened by another name (a socket's, a link) is told by the device's own too.
        if (!p.kernelDevice.empty() && p.kernelDevice != p.device) device += " (" + shownSafely(p.kernelDevice) + ")";
        out += comName(int(i)) + "  " + device + "\n";
        for (const std::string& name : p.stableNames)
            if (name != p.device) out += "      " + shownSafely(name) + "\n";
    }
    return out;
}
