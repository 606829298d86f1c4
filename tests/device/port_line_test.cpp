// The port's line: a device path or a network address given as the port, one let go when the
// other is taken, and an address that is none named with its fault.
#include <gtest/gtest.h>

#include "device/port_line.h"
#include "device/transfers.h"
#include "device/unit_protocol.h"
#include "tests/device/fake_com_server.h"
#include "tests/device/network_printers.h"
#include "tests/device/unit_process.h"
#include "tests/support/recording_host.h"
#include "tests/support/test_files.h"

using namespace fake;

TEST(PortLine, AnAddressThatIsNoneIsNamedWithItsFaultAndNothingIsSent) {
    TempDir locks;
    PortLine line({.lockDir = locks.path().string()});
    const struct {
        const char* port;
        const char* failure;
    } cases[] = {
        {"tcp://kazan", "tcp://kazan: hiányzik a TCP port száma"},
        {"rfc2217://kazan:99999", "rfc2217://kazan:99999: hibás TCP port szám (1-65535)"},
        {"ftp://kazan:21", "ftp://kazan:21: ismeretlen címfajta (rfc2217:// vagy tcp://)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port);
        EXPECT_EQ(line.initLine(c.port), LineOpen::badAddress);
        EXPECT_FALSE(line.isOpen());
        EXPECT_EQ(line.lastOpen(), LineOpen::badAddress);
        EXPECT_EQ(line.portName(), c.port);
        EXPECT_EQ(line.openFailure(), c.failure);
        RecordingHost host;
        EXPECT_FALSE(sendDate(dateSnapshotOf(std::tm{}), line, host));
        EXPECT_EQ(host.messages, (std::vector<ShownMessage>{{commErrorNaming(c.failure), 0x400}}));
    }
    EXPECT_TRUE(locks.entries().empty());
}

// The screen program changes its port from a device to a server and back: the one before is let
// go each time, its lock too, and the exchanges go where the port now is.
TEST(PortLine, TakingADeviceOrAnAddressLetsTheOtherGo) {
    TempDir locks, state;
    UnitProcess unit({"--no-pacing", "--state", state / "unit.state"});
    std::vector<Element> rest;
    Bytes clock;
    Server server(
        [&](Connection& c, int) {
            if (c.data(1) != Bytes{dcSetClock}) return;
            clock = c.answerClock();
            rest.push_back(c.next());
        },
        1, false);
    const std::string deviceLock = "LCK.." + unit.device().substr(unit.device().rfind('/') + 1);
    const std::string networkLock = "LCK..net-127.0.0.1-" + std::to_string(server.port());
    const std::string address = server.address(NetworkProtocol::rawTcp).text();
    PortLine line({.lockDir = locks.path().string()});
    RecordingHost host;

    ASSERT_EQ(line.initLine(unit.device()), LineOpen::opened);
    EXPECT_EQ(line.portName(), unit.device());
    EXPECT_EQ(locks.entries(), std::vector<std::string>{deviceLock});
    EXPECT_TRUE(sendDate(dateSnapshotOf(std::tm{}), line, host));
    EXPECT_EQ(unit.nextLine(2000).rfind("clock rx ED", 0), 0u);

    ASSERT_EQ(line.initLine(address), LineOpen::opened);
    EXPECT_EQ(line.portName(), address);
    EXPECT_EQ(locks.entries(), std::vector<std::string>{networkLock});
    std::tm t{};
    t.tm_mon = 6;
    t.tm_mday = 14;
    t.tm_wday = 1;
    EXPECT_TRUE(sendDate(dateSnapshotOf(t), line, host));
    EXPECT_EQ(unit.nextLine(300), "") << "the exchange reached the device";

    ASSERT_EQ(line.initLine(unit.device()), LineOpen::opened);
    server.join();  // what the server saw is read once it is done
    EXPECT_EQ(clock, (Bytes{7, 14, 0, 0, 0}));
    EXPECT_EQ(rest, std::vector<Element>{closed});
    EXPECT_EQ(locks.entries(), std::vector<std::string>{deviceLock});
    line.releaseLine();
    EXPECT_TRUE(locks.entries().empty());
}
