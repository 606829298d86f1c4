// Network ports as the user writes them: which texts are addresses, and what each one means.
#include <gtest/gtest.h>

#include "device/network_address.h"
#include "tests/device/network_printers.h"

namespace {

// An accepted text and what the parser must make of it. `host` is the bare name or number without
// an IPv6 address's brackets; `canonical` is the spelling that `text()` gives back, with the
// brackets restored.
struct Good {
    const char* text;
    NetworkProtocol protocol;
    const char* host;
    uint16_t port;
    const char* canonical;
};

// A refused text and the one fault it must be refused with, so a change in the order of the
// parser's checks can show up here.
struct Bad {
    const char* text;
    AddressParse result;
};

}  // namespace

TEST(NetworkAddress, TheFormsThatNameAServer) {
    const Good cases[] = {
        {"rfc2217://ser2net.example:2000", NetworkProtocol::rfc2217, "ser2net.example", 2000,
         "rfc2217://ser2net.example:2000"},
        {"tcp://10.0.0.7:4001", NetworkProtocol::rawTcp, "10.0.0.7", 4001, "tcp://10.0.0.7:4001"},
        {"rfc2217://[::1]:7000", NetworkProtocol::rfc2217, "::1", 7000, "rfc2217://[::1]:7000"},
        {"tcp://[FE80::1:2]:65535", NetworkProtocol::rawTcp, "fe80::1:2", 65535, "tcp://[fe80::1:2]:65535"},
        {"TCP://Kazan-3.Plant.Example:1", NetworkProtocol::rawTcp, "kazan-3.plant.example", 1,
         "tcp://kazan-3.plant.example:1"},
        {"tcp://localhost:2000", NetworkProtocol::rawTcp, "localhost", 2000, "tcp://localhost:2000"},
        {"tcp://3com.example:2000", NetworkProtocol::rawTcp, "3com.example", 2000, "tcp://3com.example:2000"},
        {"rfc2217://[::ffff:127.0.0.1]:2000", NetworkProtocol::rfc2217, "::ffff:127.0.0.1", 2000,
         "rfc2217://[::ffff:127.0.0.1]:2000"},
    };
    for (const Good& c : cases) {
        NetworkAddress a;
        ASSERT_EQ(parseNetworkAddress(c.text, a), AddressParse::ok) << c.text;
        EXPECT_EQ(a.protocol, c.protocol) << c.text;
        EXPECT_EQ(a.host, c.host) << c.text;
        EXPECT_EQ(a.port, c.port) << c.text;
        EXPECT_EQ(a.text(), c.canonical) << c.text;
        EXPECT_TRUE(isNetworkAddress(c.text)) << c.text;
    }
}

// The port cases draw a fine line: nothing after the host or its colon is `noPort`, a text that
// does not begin with a digit or is out of range is `badPort`, and a good number with something
// after it, even one space, is `trailingText`. Hosts of digits and dots must be whole IPv4
// addresses, so `10.1` is refused as a host and not looked up as a name.
TEST(NetworkAddress, EverythingElseIsRefusedWithItsFault) {
    const Bad cases[] = {
        {"telnet://host:23", AddressParse::unknownScheme},
        {"udp://host:2000", AddressParse::unknownScheme},
        {"rfc2217:/host:2000", AddressParse::unknownScheme},
        {"rfc2217://:2000", AddressParse::badHost},
        {"rfc2217://host", AddressParse::noPort},
        {"rfc2217://host:", AddressParse::noPort},
        {"tcp://[::1]", AddressParse::noPort},
        {"tcp://host:0", AddressParse::badPort},
        {"tcp://host:65536", AddressParse::badPort},
        {"tcp://host:123456", AddressParse::badPort},
        {"tcp://host:-1", AddressParse::badPort},
        {"tcp://host:+80", AddressParse::badPort},
        {"tcp://host:http", AddressParse::badPort},
        {"tcp://host:2000/", AddressParse::trailingText},
        {"tcp://host:2000 ", AddressParse::trailingText},
        {"tcp://host:2000?x=1", AddressParse::trailingText},
        {"tcp://::1:2000", AddressParse::badHost},
        {"tcp://[::1:2000", AddressParse::badHost},
        {"tcp://[::1]2000", AddressParse::badHost},
        {"tcp://[10.0.0.1]:2000", AddressParse::badHost},
        {"tcp://[fe80::1%eth0]:2000", AddressParse::badHost},
        {"tcp://[not::an::address]:2000", AddressParse::badHost},
        {"tcp://300.1.1.1:2000", AddressParse::badHost},
        {"tcp://10.1:2000", AddressParse::badHost},
        {"tcp://10.0.0.1.:2000", AddressParse::badHost},
        {"tcp://host.:2000", AddressParse::badHost},
        {"tcp://.host:2000", AddressParse::badHost},
        {"tcp://ho..st:2000", AddressParse::badHost},
        {"tcp://-host:2000", AddressParse::badHost},
        {"tcp://host-:2000", AddressParse::badHost},
        {"tcp://ho_st:2000", AddressParse::badHost},
        {"tcp://user@host:2000", AddressParse::badHost},
        {"tcp://gépház:2000", AddressParse::badHost},
        {"tcp://host name:2000", AddressParse::badHost},
        {"RFC2217://Kazan-3.Gepház.hu:1", AddressParse::badHost},
    };
    for (const Bad& c : cases) {
        NetworkAddress a;
        // A marker that no case contains: a refused text must leave the caller's address as it
        // was, not half filled in.
        a.host = "unchanged";
        EXPECT_EQ(parseNetworkAddress(c.text, a), c.result) << c.text;
        EXPECT_EQ(a.host, "unchanged") << c.text;
        EXPECT_FALSE(addressParseText(c.result).empty()) << c.text;
    }
}

TEST(NetworkAddress, NamesAndLabelsHaveTheirLimits) {
    NetworkAddress a;
    std::string label63(63, 'a'), label64(64, 'a');
    EXPECT_EQ(parseNetworkAddress("tcp://" + label63 + ".example:1", a), AddressParse::ok);
    EXPECT_EQ(parseNetworkAddress("tcp://" + label64 + ".example:1", a), AddressParse::badHost);
    // Three labels of 63, three dots and a last label of 61 make 189 + 3 + 61 = 253, the longest
    // name accepted.
    std::string name253 = label63 + "." + label63 + "." + label63 + "." + std::string(61, 'b');
    ASSERT_EQ(name253.size(), 253u);
    EXPECT_EQ(parseNetworkAddress("tcp://" + name253 + ":1", a), AddressParse::ok);
    // One more letter makes the last label 62, still within the limit of 63, so only the total of
    // 254 can be the reason for the refusal.
    EXPECT_EQ(parseNetworkAddress("tcp://" + name253 + "b:1", a), AddressParse::badHost);
}

// A scheme must stand before `://`: an empty one, or a path that merely contains those characters,
// stays a device name.
TEST(NetworkAddress, DevicePathsAndPortNamesAreNotAddresses) {
    for (const char* text :
         {"/dev/ttyS0", "COM1", "/dev/serial/by-id/usb-FTDI:1", "./rfc2217", "", "://host:1", "/tmp/a://b"})
        EXPECT_FALSE(isNetworkAddress(text)) << text;
    for (const char* text : {"telnet://host:23", "rfc2217://", "x://y"}) EXPECT_TRUE(isNetworkAddress(text)) << text;
}

TEST(NetworkAddress, TheLockIsTheServersPortWhateverTheProtocol) {
    NetworkAddress a, b, c;
    ASSERT_EQ(parseNetworkAddress("rfc2217://Server.Example:2000", a), AddressParse::ok);
    ASSERT_EQ(parseNetworkAddress("tcp://server.example:2000", b), AddressParse::ok);
    ASSERT_EQ(parseNetworkAddress("tcp://[::1]:2000", c), AddressParse::ok);
    EXPECT_EQ(a.lockKey(), "server.example:2000");
    EXPECT_EQ(a.lockKey(), b.lockKey());
    // The hosts are equal once in lower case, so the protocol alone keeps these two addresses
    // apart while their lock key is shared.
    EXPECT_NE(a, b);
    EXPECT_EQ(c.lockKey(), "[::1]:2000");
}

TEST(NetworkAddress, AnAddressInAListOfPortsTakesItsOwnColons) {
    struct Case {
        const char* list;
        size_t length;
    };
    const Case cases[] = {
        {"rfc2217://kazan:2000:/dev/ttyS0", 20},
        {"tcp://[::1]:4001:tcp://10.0.0.2:4001", 16},
        {"tcp://[fe80::1:2]:7000", 22},
        {"rfc2217://host:2000", 19},
        {"rfc2217://host", 14},          // no port: the whole item, for the parser to refuse
        {"tcp://[::1:2000", 15},         // no bracket's end: the rest
        {"tcp://host:20x0:COM2", 15},    // the port's text up to the next colon, for the parser to refuse
        {"/dev/ttyUSB0:/dev/ttyS0", 0},  // a device
        {"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(networkAddressLength(c.list), c.length) << c.list;
}
