#include "device/network_address.h"

#include <arpa/inet.h>
#include <algorithm>
#include <cctype>

namespace {

// Plain ASCII ranges, so the answer depends neither on the locale nor on whether char is signed.
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetterOrDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool allDigits(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), isDigit); }

std::string lowerCase(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) { return lowerCase(a) == lowerCase(b); }

// A DNS name as RFC 1123 allows it: labels of letters, digits and inner hyphens. A last label of
// digits alone is no name: "10.1" or "300.1.1.1" would be read as (or taken for) an IPv4 address.
bool isHostName(std::string_view name) {
    if (name.empty() || name.size() > 253) return false;
    std::string_view last;
    for (size_t start = 0;;) {
        size_t dot = name.find('.', start);
        std::string_view label =
            name.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        // An empty label turns down "a..b", ".a" and also "a." with its closing dot.
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
        if (!std::all_of(label.begin(), label.end(), [](char c) { return isLetterOrDigit(c) || c == '-'; }))
            return false;
        last = label;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return !allDigits(last);
}

bool isAddressOf(int family, std::string_view text) {
    // Sixteen bytes hold an IPv6 address, the larger of the two families. inet_pton needs a
    // terminated string, hence the copy.
    unsigned char buffer[16];
    return inet_pton(family, std::string(text).c_str(), buffer) == 1;
}

bool isIpv4(std::string_view text) {
    // An empty text passes this test but then fails in inet_pton.
    return std::all_of(text.begin(), text.end(), [](char c) { return isDigit(c) || c == '.'; }) &&
           isAddressOf(AF_INET, text);
}

AddressParse parsePort(std::string_view text, uint16_t& port) {
    if (text.empty()) return AddressParse::noPort;
    size_t digits = 0;
    while (digits < text.size() && isDigit(text[digits])) ++digits;
    // At most five digits keeps the value to 99999, so stoul cannot throw. Leading zeros count
    // too: "00080" is port 80, "000080" is refused.
    if (digits == 0 || digits > 5) return AddressParse::badPort;
    unsigned long value = std::stoul(std::string(text.substr(0, digits)));
    if (value < 1 || value > 65535) return AddressParse::badPort;
    // Checked after the range, so "70000x" is told as a bad port and "4001x" as trailing text.
    // `port` is set only past this point.
    if (digits < text.size()) return AddressParse::trailingText;
    port = uint16_t(value);
    return AddressParse::ok;
}

}  // namespace

std::string NetworkAddress::text() const {
    return std::string(protocol == NetworkProtocol::rfc2217 ? "rfc2217://" : "tcp://") + lockKey();
}

std::string NetworkAddress::lockKey() const {
    // The scheme is left out, so the rfc2217 and tcp forms of one host and port give the same key.
    // Brackets keep the colons of an IPv6 host apart from the one before the port.
    return (isIpv6() ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

bool isNetworkAddress(std::string_view text) {
    size_t mark = text.find("://");
    return mark != std::string_view::npos && mark > 0 &&
           std::all_of(text.begin(), text.begin() + long(mark),
                       [](char c) { return isLetterOrDigit(c) || c == '+' || c == '-' || c == '.'; });
}

size_t networkAddressLength(std::string_view list) {
    size_t mark = list.find("://");
    // Only the part up to the mark is passed on; without a mark that is an empty text, which is no
    // address.
    if (!isNetworkAddress(list.substr(0, mark == std::string_view::npos ? 0 : mark + 3))) return 0;
    size_t at = mark + 3;
    if (at < list.size() && list[at] == '[') {
        size_t close = list.find(']', at);
        // The colons inside the brackets belong to the host and must not end it. With no closing
        // bracket the whole rest of the list is taken.
        at = close == std::string_view::npos ? list.size() : close + 1;
    } else {
        at = std::min(list.find(':', at), list.size());
    }
    if (at < list.size() && list[at] == ':') {
        ++at;
        while (at < list.size() && list[at] != ':') ++at;
    }
    return at;
}

AddressParse parseNetworkAddress(std::string_view text, NetworkAddress& address) {
    size_t mark = text.find("://");
    if (mark == std::string_view::npos) return AddressParse::unknownScheme;
    std::string_view scheme = text.substr(0, mark), rest = text.substr(mark + 3);
    // Filled in place of `address`, so that a fault found later leaves the caller's value as it
    // was.
    NetworkAddress parsed;
    if (equalsIgnoringCase(scheme, "rfc2217")) parsed.protocol = NetworkProtocol::rfc2217;
    else if (equalsIgnoringCase(scheme, "tcp")) parsed.protocol = NetworkProtocol::rawTcp;
    else return AddressParse::unknownScheme;

    std::string_view host, port;
    if (!rest.empty() && rest.front() == '[') {
        size_t close = rest.find(']');
        if (close == std::string_view::npos) return AddressParse::badHost;
        // "[::1]:4001" gives the host "::1" and the port "4001".
        host = rest.substr(1, close - 1);
        if (!isAddressOf(AF_INET6, host)) return AddressParse::badHost;
        std::string_view after = rest.substr(close + 1);
        if (after.empty()) return AddressParse::noPort;
        // After the bracket only a colon may follow: "[::1]4001" is a bad host, not a missing
        // port.
        if (after.front() != ':') return AddressParse::badHost;
        port = after.substr(1);
    } else {
        size_t colon = rest.find(':');
        host = rest.substr(0, colon);
        // An IPv6 address has colons of its own: without brackets its port cannot be told apart.
        if (colon != std::string_view::npos && rest.find(':', colon + 1) != std::string_view::npos)
            return AddressParse::badHost;
        // Both tests are needed, since isHostName() turns down a dotted IPv4 address for its last
        // label of digits. The host is judged before the port is missed, so "a_b" is told as a bad
        // host.
        if (!isIpv4(host) && !isHostName(host)) return AddressParse::badHost;
        if (colon == std::string_view::npos) return AddressParse::noPort;
        port = rest.substr(colon + 1);
    }
    AddressParse result = parsePort(port, parsed.port);
    if (result != AddressParse::ok) return result;
    // Stored in lower case, so "BOX:4001" and "box:4001" give the same lockKey().
    parsed.host = lowerCase(host);
    address = parsed;
    return AddressParse::ok;
}

std::string_view addressParseText(AddressParse result) {
    switch (result) {
    case AddressParse::ok: return {};
    case AddressParse::unknownScheme: return "ismeretlen címfajta (rfc2217:// vagy tcp://)";
    case AddressParse::badHost: return "hibás gépnév vagy IP-cím (IPv6 cím [ ] között)";
    case AddressParse::noPort: return "hiányzik a TCP port száma";
    case AddressParse::badPort: return "hibás TCP port szám (1-65535)";
    case AddressParse::trailingText: break;
    }
    return "fölösleges szöveg a port száma után";
}
