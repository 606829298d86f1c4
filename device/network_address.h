#pragma once
// A port on the network: a serial device server's TCP port, spoken to with RFC 2217 (Telnet
// COM-PORT-OPTION) or as a plain stream of the unit's bytes.
#include <cstdint>
#include <string>
#include <string_view>

enum class NetworkProtocol { rfc2217, rawTcp };

struct NetworkAddress {
    NetworkProtocol protocol = NetworkProtocol::rawTcp;
    std::string host;  // a name or an IPv4 address in lower case, or an IPv6 address without brackets
    uint16_t port = 0;

    bool isIpv6() const { return host.find(':') != std::string::npos; }
    // "rfc2217://HOST:PORT" or "tcp://HOST:PORT", an IPv6 address in brackets.
    std::string text() const;
    // "HOST:PORT" whatever the protocol: the server's port, which one program at a time may use.
    std::string lockKey() const;
    bool operator==(const NetworkAddress&) const = default;
};

enum class AddressParse {
    ok,
    unknownScheme,  // neither rfc2217:// nor tcp://
    badHost,        // not a host name, an IPv4 address or an IPv6 address in brackets
    noPort,
    badPort,       // not a number from 1 to 65535
    trailingText,  // anything after the port's number
};

// True when `text` is written as a network address ("name://..."), not as a device's path.
bool isNetworkAddress(std::string_view text);
AddressParse parseNetworkAddress(std::string_view text, NetworkAddress& address);
// How much of `list` (items separated by colons) the network address at its start takes: up to the
// colon after its port's digits, past the colons of the host's part. 0 when it starts with none.
size_t networkAddressLength(std::string_view list);
// The fault in the program's words, to stand after the address.
std::string_view addressParseText(AddressParse result);
