#pragma once
// The network line's values as a failed expectation shows them.
#include <ostream>

#include "device/network_address.h"
#include "device/network_open.h"

inline void PrintTo(NetworkOpen result, std::ostream* os) {
    *os << (result == NetworkOpen::opened ? "opened" : networkOpenText(result));
}

inline void PrintTo(NetworkProtocol protocol, std::ostream* os) {
    *os << (protocol == NetworkProtocol::rfc2217 ? "rfc2217" : "tcp");
}

inline void PrintTo(AddressParse result, std::ostream* os) {
    *os << (result == AddressParse::ok ? "ok" : addressParseText(result));
}
