// The built program's commands on a unit behind Debian's ser2net, as a script writer runs them:
// --port rfc2217://127.0.0.1:P and tcp://127.0.0.1:P, each command, each fault with its status and
// its cause, the lock on an address, a command cut short, the progress, and COMn a network port.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <thread>

#include "tests/cli/command_run.h"
#include "tests/cli/command_unit.h"
#include "tests/device/fake_com_server.h"
#include "tests/device/network_printers.h"
#include "tests/network/ser2net_process.h"
#include "tests/support/cut_note.h"
#include "tests/support/test_files.h"

namespace {

using Clock = std::chrono::steady_clock;

long long msSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

const std::string commError = "zevlon7: Kommunikációs hiba ! Ellenörizze a csatlakoztatást ! (";

// The lock and the note the program keeps for a server's port while it uses it.
std::string lockOf(const NetworkAddress& a) { return "/run/lock/LCK..net-" + a.host + "-" + std::to_string(a.port); }
std::string noteOf(const NetworkAddress& a) {
    return "/run/lock/zevlon7..net-" + a.host + "-" + std::to_string(a.port);
}

const char* protocolName(const testing::TestParamInfo<NetworkProtocol>& info) {
    return info.param == NetworkProtocol::rfc2217 ? "Rfc2217" : "RawTcp";
}

class NetworkCommands : public testing::TestWithParam<NetworkProtocol> {
protected:
    void SetUp() override {
        if (Ser2netProcess::program().empty()) GTEST_SKIP() << "ser2net is not installed (Debian package ser2net)";
    }
    // The unit (answering at once unless `paced`) with `unitArgs`, and ser2net in front of it.
    void start(std::vector<std::string> unitArgs = {}, bool paced = false) {
        bench = std::make_unique<Bench>(unitArgs, paced);
        server = std::make_unique<Ser2netProcess>(bench->unit.device(), serverDir.path().string());
        ASSERT_TRUE(server->running()) << server->log();
    }
    NetworkAddress address() const {
        return GetParam() == NetworkProtocol::rfc2217 ? server->rfc2217() : server->raw();
    }
    std::vector<std::string> onPort(std::vector<std::string> args) const {
        args.insert(args.end(), {"--port", address().text()});
        return args;
    }
    CommandRun run(std::vector<std::string> args, CommandSetting s = {}) { return bench->run(onPort(args), s); }

    TempDir serverDir;
    std::unique_ptr<Bench> bench;
    std::unique_ptr<Ser2netProcess> server;
};

}  // namespace

TEST_P(NetworkCommands, EveryCommandWorksThroughTheServer) {
    start();
    CommandRun send = run({"send", "garden.dat"});
    EXPECT_EQ(send.status, 0) << send.err;
    EXPECT_EQ(send.err, "");
    EXPECT_EQ(bench->unit.nextLine(5000).rfind("write rx EF | tx 37 | rx ", 0), 0u);

    CommandRun read = run({"read", "back.dat"});
    EXPECT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(bench->unit.nextLine(5000).rfind("read rx EE | tx 37 | tx ", 0), 0u);
    CommandRun listed = bench->run({"list", "back.dat"});
    EXPECT_EQ(listed.status, 0) << listed.err;

    CommandRun check = run({"check", "garden.dat"});
    EXPECT_EQ(check.status, 0) << check.err;
    EXPECT_EQ(check.out, "");
    bench->unit.nextLine(5000);

    CommandRun list = run({"list", "--unit"});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.out, listed.out);
    bench->unit.nextLine(5000);

    CommandRun clock = run({"clock", "--at", "2027-01-03 23:59"});
    EXPECT_EQ(clock.status, 0) << clock.err;
    EXPECT_EQ(bench->unit.nextLine(5000), "clock rx ED | tx 37 | rx 01 03 06 17 3B | tx 37");

    EXPECT_FALSE(std::filesystem::exists(lockOf(address()))) << "a lock file was left";
    EXPECT_FALSE(noteTellsOfACut(noteOf(address()))) << "a note was left";
}

// The unit's faults through the server end as they end on a local port, the address named.
TEST_P(NetworkCommands, TheUnitsFaultsEndWithTheirStatusAndCause) {
    const struct {
        std::vector<std::string> unitArgs, args;
        std::string cause;
    } cases[] = {
        {{"--silent", "first"}, {"clock"}, "nincs válasz"},
        {{"--wrong", "first"}, {"read", "new.dat"}, "hibás válasz: 38"},
        {{"--wrong", "middle", "--wrong-byte", "00"}, {"send", "garden.dat"}, "hibás válasz: 00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        start(c.unitArgs);
        CommandRun r = run(c.args);
        EXPECT_EQ(r.status, 5);
        EXPECT_EQ(r.err, commError + address().text() + ": " + c.cause + ")\n");
        EXPECT_FALSE(std::filesystem::exists(bench->dir / "new.dat"));
        server.reset();
    }
}

// ser2net stopped while the unit takes the first half of the table: the command ends at once with
// the connection's end as its cause, and the next one finds the server gone.
TEST_P(NetworkCommands, TheServerStoppedInTheMiddleOfASendEndsItWithItsCause) {
    start({"--tell-at", "100"}, true);
    StartedCommand send = bench->start(onPort({"send", "garden.dat"}));
    ASSERT_EQ(bench->unit.lineStarting("at ", 6000), "at 100");
    auto stopped = Clock::now();
    EXPECT_TRUE(server->stop());
    CommandRun broken = finishZevlon7(send);
    EXPECT_LT(msSince(stopped), 1000);
    EXPECT_EQ(broken.status, 5);
    EXPECT_EQ(broken.err, commError + address().text() + ": a kapcsolat megszakadt)\n");

    CommandRun next = run({"clock"});
    EXPECT_EQ(next.status, 4);
    EXPECT_EQ(next.err, commError + address().text() + ": a kapcsolat elutasítva)\n");
}

// A command killed in the middle of a network exchange: the next one gives the unit its rest and
// succeeds at its first try, and neither leaves a lock or a note.
TEST_P(NetworkCommands, TheCommandAfterOneKilledInAnExchangeSucceeds) {
    start({"--tell-at", "100"}, true);
    StartedCommand cut = bench->start(onPort({"send", "garden.dat"}));
    ASSERT_EQ(bench->unit.lineStarting("at ", 6000), "at 100");
    kill(cut.pid, SIGTERM);
    EXPECT_EQ(finishZevlon7(cut).status, 128 + SIGTERM);
    auto start = Clock::now();
    CommandRun next = run({"read", "next.dat"});
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(next.err, "");
    // The unit's rest, the rest of a table it may still be taking, and the read itself.
    EXPECT_LT(msSince(start), SerialLine::unitRestMs + 2 * 2100 + 3000);
    std::string read = bench->unit.lineStarting("read rx EE | tx 37 | tx", 10000);
    EXPECT_EQ(read.find("|", 21), std::string::npos) << "the read did not go through: " << read;
    EXPECT_FALSE(std::filesystem::exists(lockOf(address()))) << "a lock file was left";
    EXPECT_FALSE(noteTellsOfACut(noteOf(address()))) << "the note of the cut stayed";
}

// One program of this machine at a time on a server's port, whichever protocol the other speaks:
// the lock is the address's, and it is asked before a connection is made.
TEST_P(NetworkCommands, APortInUseOnThisMachineIsAnotherProgramsWhateverTheProtocol) {
    if (!lockFolderWritable()) GTEST_SKIP() << "/run/lock takes no lock file of this user";
    start({}, true);
    StartedCommand first = bench->start(onPort({"send", "garden.dat"}));
    auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!std::filesystem::exists(lockOf(address())) && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(std::filesystem::exists(lockOf(address())));
    NetworkAddress other = address();
    other.protocol = other.protocol == NetworkProtocol::rfc2217 ? NetworkProtocol::rawTcp : NetworkProtocol::rfc2217;
    CommandRun second = bench->run({"clock", "--port", other.text()});
    EXPECT_EQ(second.status, 4);
    EXPECT_EQ(second.err, commError + other.text() + ": más program használja)\n");
    CommandRun done = finishZevlon7(first);
    EXPECT_EQ(done.status, 0) << done.err;
    EXPECT_FALSE(std::filesystem::exists(lockOf(address())));
}

// Half the table takes 1.04 s at the server's 2400 baud: what the server has not sent on has not left.
TEST_P(NetworkCommands, TheProgressCountsTheBytesThatLeftTheServersLine) {
    start({}, true);
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    auto begin = Clock::now();
    std::vector<std::pair<long long, std::string>> seen;
    std::thread reader([&] {
        char chunk[256];
        pollfd p{master, POLLIN, 0};
        while (poll(&p, 1, 8000) == 1) {
            ssize_t n = read(master, chunk, sizeof chunk);
            if (n <= 0) break;
            seen.emplace_back(msSince(begin), std::string(chunk, size_t(n)));
        }
    });
    CommandRun r = run({"send", "garden.dat"}, {.errFd = slave});
    close(slave);
    reader.join();
    close(master);
    std::string all;
    for (auto& [ms, text] : seen) all += text;
    EXPECT_EQ(r.status, 0);
    // Written again after (nearly) every program as it leaves; the server's delayed acknowledge may
    // hold back the first.
    size_t shown = 0;
    for (size_t at = all.find("/500"); at != std::string::npos; at = all.find("/500", at + 1)) ++shown;
    EXPECT_GE(shown, 45u) << all;
    for (auto& [ms, text] : seen) {
        if (text.find("250/500") != std::string::npos) {
            EXPECT_GE(ms, 1000) << all;
        }
    }
    EXPECT_NE(all.find("500/500\r\nProgramok letöltve."), std::string::npos) << all;
}

// COM2 of ZEVLON7_PORTS may be a server's port: by --port COM2 and by zevlon7.cfg.
TEST_P(NetworkCommands, ANetworkPortIsACommandsComPort) {
    start();
    const std::string ports = "/nonexistent/tty:" + address().text();
    EXPECT_EQ(bench->run({"clock", "--port", "COM2"}, {.ports = ports}).status, 0);
    EXPECT_EQ(bench->unit.nextLine(5000).rfind("clock rx ED | tx 37 | rx ", 0), 0u);
    writeFile(bench->dir / "zevlon7.cfg", "Soros port: COM2");
    CommandRun send = bench->run({"send", "garden.dat"}, {.ports = ports});
    EXPECT_EQ(send.status, 0) << send.err;
    EXPECT_EQ(bench->unit.nextLine(5000).rfind("write rx EF", 0), 0u);
    CommandRun listed = bench->run({"ports"}, {.ports = ports});
    EXPECT_EQ(listed.out, "COM1  /nonexistent/tty\nCOM2  " + address().text() + "\n");
}

INSTANTIATE_TEST_SUITE_P(BothForms, NetworkCommands, testing::Values(NetworkProtocol::rfc2217, NetworkProtocol::rawTcp),
                         protocolName);

// A port that cannot be used is status 4 with its cause, each within its bound: a server that
// refuses, a name that does not resolve, a raw port asked for RFC 2217, a server that does not
// take the line's settings.
TEST(NetworkPorts, APortThatCannotBeUsedIsStatus4WithItsCause) {
    if (Ser2netProcess::program().empty()) GTEST_SKIP() << "ser2net is not installed (Debian package ser2net)";
    Bench b;
    TempDir serverDir;
    Ser2netProcess ser2net(b.unit.device(), serverDir.path().string());
    ASSERT_TRUE(ser2net.running()) << ser2net.log();
    using namespace fake;
    Server nineSixHundred([](Connection& c, int) {
        if (!c.acceptOptions()) return;
        std::vector<Bytes> s = c.settings(9);
        if (s.empty()) return;
        s[0] = {COMPORT, 1, 0, 0, 0x25, 0x80};
        c.confirm(s);
        c.rest();
    });
    NetworkAddress rawAsRfc2217 = ser2net.raw();
    rawAsRfc2217.protocol = NetworkProtocol::rfc2217;
    NetworkAddress stopped = ser2net.rfc2217();
    const struct {
        std::string port, cause;
        long long withinMs;
    } cases[] = {
        {rawAsRfc2217.text(), "nem RFC 2217-es szerver", 3000 + 1500},
        {"tcp://nincs-ilyen-egyseg.invalid:2000", "a gépnév nem oldható fel", 5000 + 1500},
        {nineSixHundred.address().text(), "nem állítható be", 1500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port);
        auto begin = Clock::now();
        CommandRun r = b.run({"clock", "--port", c.port});
        EXPECT_LT(msSince(begin), c.withinMs);
        EXPECT_EQ(r.status, 4);
        EXPECT_EQ(r.err, commError + c.port + ": " + c.cause + ")\n");
    }
    EXPECT_TRUE(ser2net.stop());
    CommandRun refused = b.run({"clock", "--port", stopped.text()});
    EXPECT_EQ(refused.status, 4);
    EXPECT_EQ(refused.err, commError + stopped.text() + ": a kapcsolat elutasítva)\n");
    // Asking a raw port for RFC 2217 sends the unit the Telnet options, which it takes for no command.
    for (std::string line; !(line = b.unit.nextLine(300)).empty();) EXPECT_EQ(line.rfind("unknown rx", 0), 0u) << line;
}

// minicom or another serial program of this machine holding the port's lock: the command keeps out
// and leaves the lock alone; once that program is gone its lock is stale and replaced.
TEST(NetworkPorts, ALiveLockFileOnTheAddressKeepsTheCommandOut) {
    if (Ser2netProcess::program().empty()) GTEST_SKIP() << "ser2net is not installed (Debian package ser2net)";
    if (!lockFolderWritable()) GTEST_SKIP() << "/run/lock takes no lock file of this user";
    Bench b;
    TempDir serverDir;
    Ser2netProcess ser2net(b.unit.device(), serverDir.path().string());
    ASSERT_TRUE(ser2net.running()) << ser2net.log();
    OtherProgram holder;
    const NetworkAddress address = ser2net.rfc2217();
    writeFile(lockOf(address), holder.lockText());
    CommandRun r = b.run({"clock", "--port", address.text()});
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.err, commError + address.text() + ": más program használja)\n");
    EXPECT_EQ(readFile(lockOf(address)), holder.lockText()) << "the holder's lock was touched";
    EXPECT_EQ(b.unit.nextLine(300), "");

    holder.end();
    CommandRun after = b.run({"clock", "--port", address.text()});
    EXPECT_EQ(after.status, 0) << after.err;
    EXPECT_FALSE(std::filesystem::exists(lockOf(address)));
}
