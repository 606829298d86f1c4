#pragma once
// The ports as `zevlon7 ports` prints them: which device each COMn is, and the names that stay
// with the adapter or its socket, for pinning a unit with --port or ZEVLON7_PORTS.
#include <string>
#include <vector>

#include "device/port_list.h"

// A line "COMn  DEVICE" for each port, then its stable names indented under it; "(nincs eszköz)"
// for a port the list leaves empty.
std::string portListing(const std::vector<SerialPort>& ports);
