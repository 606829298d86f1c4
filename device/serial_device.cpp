/*
 * Finds whether hardware backs a device path: the node's number, 4:64 for ttyS0, must have a
 * device entry under charDeviceRoot.
 */
#include "device/serial_device.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

bool isHardwareSerial(const std::string& path, const std::string& charDeviceRoot) {
    struct stat st;
    if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return false;
    std::string entry =
        charDeviceRoot + "/" + std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev)) + "/device";
    return access(entry.c_str(), F_OK) == 0;
}
