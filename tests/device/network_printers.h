#pragma once
// The line's outcomes and the network address's values as a failed expectation shows them.
#include <ostream>

#include "device/line_open.h"
#include "device/network_address.h"

inline void PrintTo(LineOpen result, std::ostream* os) {
    *os << (result == LineOpen::opened ? "opened" : lineOpenText(result));
}

inline void PrintTo(NetworkProtocol protocol, std::ostream* os) {
    *os << (protocol == NetworkProtocol::rfc2217 ? "rfc2217" : "tcp");
}

inline void PrintTo(AddressParse result, std::ostream* os) {
    *os << (result == AddressParse::ok ? "ok" : addressParseText(result));
}
