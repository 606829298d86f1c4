#pragma once
// Whether a device path names a serial port with hardware behind it.
#include <string>

// True for a built-in UART or a USB adapter: the kernel lists hardware under the device's number
// in `charDeviceRoot` (/sys/dev/char). A pseudo-terminal or a console has none, and neither has a
// path that is missing or not a character device.
bool isHardwareSerial(const std::string& path, const std::string& charDeviceRoot = "/sys/dev/char");
