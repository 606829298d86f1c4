// The built program in tmux at 80 x 25 with COM1 a port on the network (ZEVLON7_PORTS): through
// ser2net in front of the simulated unit it sends and reads by its menus; a server that stops or
// cannot be reached is named under the communication error; a signal that ends it drops the lines.
#include <gtest/gtest.h>

#include <signal.h>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>

#include "device/transfers.h"
#include "device/unit_protocol.h"
#include "tests/device/fake_com_server.h"
#include "tests/device/network_printers.h"
#include "tests/device/unit_process.h"
#include "tests/network/ser2net_process.h"
#include "tests/screen/program_screen.h"
#include "tests/support/requirements.h"

namespace {

const char* protocolName(const testing::TestParamInfo<NetworkProtocol>& info) {
    return info.param == NetworkProtocol::rfc2217 ? "Rfc2217" : "RawTcp";
}

// Loads `name` (a file of the program's folder) with F3 and closes the table it opens.
void load(Program& p, const std::string& name) {
    p.screen.keys("F3");
    ASSERT_TRUE(p.shows("File betöltés"));
    p.screen.literal(name);
    p.screen.keys("Enter");
    ASSERT_TRUE(p.shows("Programtáblázat"));
    p.screen.keys("Escape");
    ASSERT_TRUE(p.gone("Programtáblázat"));
}

// The third line of the communication-error box for `failure`, as the box shows it.
std::string causeLine(const std::string& failure) {
    std::string text = commErrorNaming(failure);
    return text.substr(text.rfind('\x03') + 1);
}

// The simulated unit with `unitArgs` on a pseudo-terminal, and ser2net in front of it.
struct ServedUnit {
    TempDir dir;
    UnitProcess unit;
    Ser2netProcess server;
    explicit ServedUnit(std::vector<std::string> unitArgs)
        : unit(withState(std::move(unitArgs), dir / "unit.state")), server(unit.device(), dir.path().string()) {}
    static std::vector<std::string> withState(std::vector<std::string> args, const std::string& state) {
        args.insert(args.begin(), {"--state", state});
        return args;
    }
};

void requireSer2net() {
    if (Ser2netProcess::program().empty()) skipTest("ser2net is not installed (Debian package ser2net)");
}

class NetworkScreen : public testing::TestWithParam<NetworkProtocol> {
protected:
    NetworkAddress addressOf(const Ser2netProcess& server) const {
        return GetParam() == NetworkProtocol::rfc2217 ? server.rfc2217() : server.raw();
    }
};

}  // namespace

TEST_P(NetworkScreen, Com1OnTheNetworkSendsAndReadsByTheMenus) {
    requireSer2net();
    ServedUnit u({"--no-pacing"});
    ASSERT_TRUE(u.server.running()) << u.server.log();
    Program p("network-com1", addressOf(u.server).text());
    ASSERT_TRUE(p.started()) << p.screen.dump();
    EXPECT_TRUE(hasRow(p.screen.lastScreen, 22, "▓COM1▓▓"));

    unitCommand(p, 0, "Dátum letöltése");
    ASSERT_TRUE(p.shows("Dátum letöltve.")) << p.screen.dump();
    EXPECT_EQ(u.unit.nextLine(6000).rfind("clock rx ED | tx 37 | rx ", 0), 0u);
    p.screen.keys("Enter");
    ASSERT_TRUE(p.gone("Dátum letöltve."));

    std::ofstream(p.dir + "/set.dat") << programFileWith("07 30 08 45 2 3 5 1 2 30 n");
    load(p, "set.dat");
    unitCommand(p, 1, "Programok letöltése");
    ASSERT_TRUE(p.shows("Programok letöltve.")) << p.screen.dump();
    std::string line = u.unit.nextLine(6000);
    EXPECT_EQ(line.rfind("write rx EF | tx 37 | rx 05 02 07 1E 03 08 2D 1E 01 02 00 00 0C 00", 0), 0u) << line;
    p.screen.keys("Enter");
    ASSERT_TRUE(p.gone("Programok letöltve."));

    unitCommand(p, 2, "Programok beolvasása");
    ASSERT_TRUE(p.shows("Programtáblázat")) << p.screen.dump();
    EXPECT_EQ(p.screen.lastScreen[7],
              "║  (•)   1.  Szerda    07:30   Csütörtök 08:45   ----   Relé1 3   Napi 3-szor  ║");
    EXPECT_EQ(u.unit.nextLine(6000).rfind("read rx EE | tx 37 | tx ", 0), 0u);
    p.screen.keys("Escape");
    ASSERT_TRUE(p.gone("Programtáblázat")) << p.screen.dump();
    p.screen.keys("F10");
    EXPECT_EQ(p.screen.waitExit(), 0);
}

// The server stopped while the unit takes the table: the message names the connection's end; the
// next transfer names the server that no longer takes the connection.
TEST_P(NetworkScreen, AServerStoppedInASendIsNamedUnderTheCommunicationError) {
    requireSer2net();
    ServedUnit u({"--tell-at", "100"});
    ASSERT_TRUE(u.server.running()) << u.server.log();
    Program p("network-stopped", addressOf(u.server).text());
    ASSERT_TRUE(p.started()) << p.screen.dump();
    std::ofstream(p.dir + "/set.dat") << programFileWith("07 30 08 45 2 3 5 1 2 30 n");
    load(p, "set.dat");
    unitCommand(p, 1, "Programok letöltése");
    ASSERT_EQ(u.unit.lineStarting("at ", 6000), "at 100");
    EXPECT_TRUE(u.server.stop());
    const std::string address = addressOf(u.server).text();
    ASSERT_TRUE(p.shows(causeLine(address + ": a kapcsolat megszakadt"))) << p.screen.dump();
    EXPECT_TRUE(onScreen(p.screen.lastScreen, "Kommunikációs hiba !"));
    EXPECT_TRUE(onScreen(p.screen.lastScreen, "Ellenörizze a csatlakoztatást !"));
    p.screen.keys("Enter");
    ASSERT_TRUE(p.gone("a kapcsolat megszakadt"));

    unitCommand(p, 0, "Dátum letöltése");
    ASSERT_TRUE(p.shows(causeLine(address + ": a kapcsolat elutasítva"))) << p.screen.dump();
    EXPECT_TRUE(onScreen(p.screen.lastScreen, "Kommunikációs hiba !"));
}

INSTANTIATE_TEST_SUITE_P(BothForms, NetworkScreen, testing::Values(NetworkProtocol::rfc2217, NetworkProtocol::rawTcp),
                         protocolName);

// A name that is no host's, and a port where nothing listens: each transfer says so.
TEST(NetworkScreenCauses, ANameThatDoesNotResolveAndAPortThatRefuses) {
    const struct {
        std::string port, cause;
    } cases[] = {
        {"rfc2217://nincs-ilyen-egyseg.invalid:2000", "a gépnév nem oldható fel"},
        {"tcp://127.0.0.1:" + std::to_string(fake::closedPort()), "a kapcsolat elutasítva"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port);
        Program p("network-cause", c.port);
        ASSERT_TRUE(
            p.screen.waitFor([](auto& rows) { return hasRow(rows, 24, "F10-Kilépés") && hasRow(rows, 22, "COM"); },
                             std::chrono::milliseconds(8000)))
            << p.screen.dump();
        unitCommand(p, 0, "Dátum letöltése");
        const std::string shown = causeLine(c.port + ": " + c.cause);
        ASSERT_TRUE(p.screen.waitForText(shown, std::chrono::milliseconds(8000))) << p.screen.dump();
        EXPECT_TRUE(onScreen(p.screen.lastScreen, "Kommunikációs hiba !"));
        p.screen.keys("Enter");
        ASSERT_TRUE(p.gone(shown));
        p.screen.keys("F10");
        EXPECT_EQ(p.screen.waitExit(), 0);
    }
}

// Killed from outside, the program gives its network port back as a local one: DTR and RTS
// dropped on the server's line, the connection ended, its lock removed.
TEST(NetworkScreenCauses, ASignalThatEndsTheProgramDropsTheLinesOfItsNetworkPort) {
    using namespace fake;
    std::vector<Element> rest;
    Server server([&](Connection& c, int) {
        if (c.setUp()) rest = c.rest();
    });
    Program p("network-signal", server.address().text());
    ASSERT_TRUE(p.started()) << p.screen.dump();
    int pid = p.screen.commandPid();
    ASSERT_GT(pid, 0);
    const std::string lock = "/run/lock/LCK..net-127.0.0.1-" + std::to_string(server.port());
    kill(pid, SIGTERM);
    server.join();
    EXPECT_EQ(rest, (std::vector<Element>{dtrOff, rtsOff, closed}));
    // The lock goes after the connection, as the program ends.
    p.screen.waitExit();
    EXPECT_FALSE(std::filesystem::exists(lock)) << "the lock stayed";
}

// The screen follows a resize while the program waits for a unit on the network, as on a local port.
TEST(NetworkScreenCauses, AResizeDuringANetworkExchangeIsFollowedBeforeItEnds) {
    using namespace fake;
    std::atomic<bool> commandCame{false};
    Server server(
        [&](Connection& c, int) {
            commandCame = c.data(1) == Bytes{dcSetClock};
            c.rest();  // a unit that does not answer
        },
        1, false);
    Program p("network-resize", server.address(NetworkProtocol::rawTcp).text());
    ASSERT_TRUE(p.started()) << p.screen.dump();
    unitCommand(p, 0, "Dátum letöltése");
    ASSERT_TRUE(p.screen.waitFor([&](auto&) { return commandCame.load(); })) << p.screen.dump();
    p.screen.resize(100, 30);
    EXPECT_TRUE(p.screen.waitFor([](auto& r) { return hasRow(r, 29, "F10-Kilépés"); }, std::chrono::milliseconds(2500)))
        << p.screen.dump();
    EXPECT_FALSE(onScreen(p.screen.lastScreen, "Kommunikációs hiba !"));
    p.screen.resize(80, 25);
    EXPECT_TRUE(p.screen.waitForText("Kommunikációs hiba !", std::chrono::milliseconds(9000))) << p.screen.dump();
    p.screen.keys("Enter");
    ASSERT_TRUE(p.gone("Kommunikációs hiba !"));
    p.screen.keys("F10");
    EXPECT_EQ(p.screen.waitExit(), 0);
}
