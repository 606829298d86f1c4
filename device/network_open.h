#pragma once
// Whether a port on the network was taken into use, and if not, why: the network's counterpart of
// LineOpen, put into words the same way.
#include <string_view>

enum class NetworkOpen {
    opened,
    unresolved,   // the name has no address, or the name service did not answer in time
    refused,      // nothing listens on the port, or the server let the connection in and closed it
    unreachable,  // no answer from the address in time, or no way to it
    notRfc2217,   // the server does not take COM-PORT-OPTION
    notSettable,  // the server did not confirm 2400 baud 8N1, no flow control, DTR on, RTS off
    broken,       // the connection ended while in use
    released,     // the program let the port go: it is opened again only when the port is applied
    failed,       // any other reason the system gives
};

// The reason in the program's words, to stand after the address.
std::string_view networkOpenText(NetworkOpen result);
