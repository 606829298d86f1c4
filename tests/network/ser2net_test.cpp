// The network line through Debian's ser2net in front of the simulated unit, over RFC 2217 and over
// raw TCP: every exchange, the settings reaching the device, and the server failing the line.
#include <gtest/gtest.h>

#include <termios.h>
#include <atomic>
#include <chrono>
#include <thread>

#include "device/network_line.h"
#include "device/transfers.h"
#include "device/unit_protocol.h"
#include "sim/unit_state.h"
#include "tests/device/network_printers.h"
#include "tests/device/unit_process.h"
#include "tests/network/ser2net_process.h"
#include "tests/support/recording_host.h"
#include "tests/support/test_files.h"

namespace {

using Clock = std::chrono::steady_clock;

// Only the receive wait is set here; the other limits keep the defaults of NetworkLine::Limits.
// The test with the silent unit measures its time against this same value.
const NetworkLine::Limits limits{.receiveMs = testReceiveWaitMs};

long long msSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Every program different, and 0xFF in many fields: over RFC 2217 each of them travels doubled.
ProgramTable sampleTable() {
    ProgramTable table;
    setDefaults(table);
    for (int i = 0; i < programCount; ++i) {
        SwitchProgram& p = table[size_t(i)];
        // Programs 0, 4, 8 and so on get 255, which is FF on the wire; the others get i % 8, so
        // program 5 gets 5.
        p.relays.number = int16_t(i % 4 == 0 ? 255 : i % 8);
        p.onHour.number = int16_t(i % 24);
        p.onMinute.number = int16_t(i % 3 == 0 ? 255 : i);
        // Stays within 1 to 59 and is never zero: program 0 gets 1, program 49 gets 50.
        p.pulseSeconds.number = int16_t(i % 59 + 1);
        formatTexts(p);
    }
    return table;
}

// The unit records of `count` programs from `first` on, each byte as a space and two hex digits,
// so 12 becomes " 0C". The leading space lets a result follow "rx" or "tx" directly, as in the
// lines the unit reports.
std::string hexOf(const ProgramTable& table, int first, int count) {
    std::string s;
    for (int i = first; i < first + count; ++i)
        for (uint8_t b : toUnitRecord(table[size_t(i)])) {
            char h[4];
            snprintf(h, sizeof h, " %02X", b);
            s += h;
        }
    return s;
}

const char* protocolName(const testing::TestParamInfo<NetworkProtocol>& info) {
    return info.param == NetworkProtocol::rfc2217 ? "Rfc2217" : "RawTcp";
}

// Runs the simulated unit, ser2net on its device and a NetworkLine for one test. SetUp only checks
// that ser2net is there; a test starts the two processes itself, with the arguments it needs.
class Ser2netTest : public testing::Test {
protected:
    void SetUp() override {
        if (Ser2netProcess::program().empty()) GTEST_SKIP() << "ser2net is not installed (Debian package ser2net)";
    }
    // The unit unpaced with `unitArgs`, and ser2net in front of its device.
    void startServer(std::vector<std::string> unitArgs = {}, std::string rfc2217Line = "2400n81") {
        // Every test has its own state file in its own folder, which a test can also read to see
        // what the unit has stored.
        std::vector<std::string> args = {"--no-pacing", "--state", folder / "unit.state"};
        args.insert(args.end(), unitArgs.begin(), unitArgs.end());
        unit = std::make_unique<UnitProcess>(args);
        // rfind with position 0 asks whether the name starts with "/dev/"; without a device there
        // is nothing to put the server in front of.
        ASSERT_EQ(unit->device().rfind("/dev/", 0), 0u) << unit->device();
        server = std::make_unique<Ser2netProcess>(unit->device(), folder.path().string(), rfc2217Line);
        ASSERT_TRUE(server->running()) << server->log();
    }
    // Takes the chain down from the client's end: the line, then the server that holds the device,
    // then the unit, whose exit code must be 0. It also runs after a skipped SetUp, when neither
    // process was made.
    void TearDown() override {
        line.release();
        server.reset();
        if (unit) {
            EXPECT_EQ(unit->stop(), 0);
        }
    }

    // Declared before the processes and so destroyed after them, since they keep their state,
    // configuration and log in `folder`. The line's locks go to a folder of their own.
    TempDir folder, locks;
    std::unique_ptr<UnitProcess> unit;
    std::unique_ptr<Ser2netProcess> server;
    NetworkLine line{limits, locks.path().string()};
    RecordingHost host;
};

class Ser2netExchange : public Ser2netTest, public testing::WithParamInterface<NetworkProtocol> {
protected:
    NetworkAddress address() const {
        return GetParam() == NetworkProtocol::rfc2217 ? server->rfc2217() : server->raw();
    }
    // An ASSERT in startServer only returns from startServer, so the failure is asked for before
    // `server` is used.
    void start(std::vector<std::string> unitArgs = {}) {
        startServer(unitArgs);
        if (HasFatalFailure()) return;
        ASSERT_EQ(line.open(address()), LineOpen::opened) << server->log();
    }
};

}  // namespace

TEST_P(Ser2netExchange, WrittenProgramsReadBackTheSame) {
    start();
    ProgramTable table = sampleTable();
    EXPECT_TRUE(sendPrograms(table, line, host));
    EXPECT_EQ(host.messages, (std::vector<ShownMessage>{{programsSentText, 0x403}}));
    // The unit answers the command with 37, then takes the 50 records in two halves of 25 and
    // answers each half with 37.
    EXPECT_EQ(unit->nextLine(2000),
              "write rx EF | tx 37 | rx" + hexOf(table, 0, 25) + " | tx 37 | rx" + hexOf(table, 25, 25) + " | tx 37");

    // Starts from the defaults, so the values compared below can only have come from the unit.
    ProgramTable read;
    setDefaults(read);
    EXPECT_TRUE(readPrograms(read, line, host));
    EXPECT_EQ(host.messages.size(), 1u);
    // Unlike the write, a read brings all 50 records in one run. The message count above is still
    // 1: a good read shows nothing.
    EXPECT_EQ(unit->nextLine(2000), "read rx EE | tx 37 | tx" + hexOf(table, 0, 50));
    EXPECT_EQ(hexOf(read, 0, 50), hexOf(table, 0, 50));
}

TEST_P(Ser2netExchange, TheClockIsSetFromTheSnapshot) {
    start();
    std::tm t{};
    t.tm_year = 127;
    t.tm_mon = 0;
    t.tm_mday = 3;
    t.tm_wday = 0;
    t.tm_hour = 23;
    t.tm_min = 59;
    EXPECT_TRUE(sendDate(dateSnapshotOf(t), line, host));
    EXPECT_EQ(host.messages, (std::vector<ShownMessage>{{dateSentText, 0x403}}));
    // 3 January 2027, a Sunday, 23:59: month 01 (tm_mon + 1), day 03, weekday 06 for tm_wday 0,
    // hour 17 hex = 23, minute 3B hex = 59.
    EXPECT_EQ(unit->nextLine(2000), "clock rx ED | tx 37 | rx 01 03 06 17 3B | tx 37");
}

TEST_P(Ser2netExchange, ASilentUnitIsACommunicationErrorInTheLocalTime) {
    start({"--silent", "first"});
    auto begin = Clock::now();
    EXPECT_FALSE(sendDate(dateSnapshotOf(std::tm{}), line, host));
    // The line must give up after its own receive wait; the 500 ms on top are slack for the run.
    // The connection itself is sound, so the message is the plain one that names no server.
    EXPECT_LT(msSince(begin), limits.receiveMs + 500);
    EXPECT_EQ(host.messages, (std::vector<ShownMessage>{{commErrorText, 0x400}}));
    EXPECT_EQ(unit->nextLine(2000), "clock rx ED | silent");
}

TEST_P(Ser2netExchange, TheServerStoppedInTheMiddleOfAWriteEndsItAtOnce) {
    // Each reply comes a second late: the server is stopped while the unit holds back the acknowledge
    // of the first half, which it has just stored.
    start({"--late", "1000"});
    // start() opened the fixture's line, and the server refuses a second client while one is
    // connected, so this one must let go first.
    line.release();
    // The wait of 4000 ms is longer than the reply's delay of 1000 ms, so a late acknowledge alone
    // does not end the exchange.
    NetworkLine slow(NetworkLine::Limits{.receiveMs = 4000}, locks.path().string());
    ASSERT_EQ(slow.open(address()), LineOpen::opened);
    ProgramTable table = sampleTable();
    std::atomic<bool> done{false};
    // A plain bool is enough, as it is read only after the join; `done` is polled while the thread
    // runs and must be atomic.
    bool sent = true;
    std::thread exchange([&] {
        sent = sendPrograms(table, slow, host);
        done = true;
    });
    UnitState state;
    auto deadline = Clock::now() + std::chrono::seconds(10);
    // Polls the state file until the first half is stored. A record is 10 bytes, so program 24,
    // the last of that half, lies at 24 * 10 = 240 up to 250.
    while (!done && Clock::now() < deadline &&
           !(loadUnitState(folder / "unit.state", state) && state.programs[0] == toUnitRecord(table[0])[0] &&
             std::equal(state.programs.begin() + 240, state.programs.begin() + 250, toUnitRecord(table[24]).begin())))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_FALSE(done) << "the write ended before the server could be stopped";
    auto stopped = Clock::now();
    EXPECT_TRUE(server->stop());
    exchange.join();
    // Far below the receive wait of 4000 ms, so it was the lost connection that ended the write
    // and not a timeout.
    EXPECT_LT(msSince(stopped), 500);
    EXPECT_FALSE(sent);
    EXPECT_EQ(host.messages,
              (std::vector<ShownMessage>{{commErrorNaming(address().text() + ": a kapcsolat megszakadt"), 0x400}}));
    EXPECT_EQ(slow.lastOpen(), LineOpen::broken);
    EXPECT_EQ(slow.openFailure(), address().text() + ": a kapcsolat megszakadt");

    // The next command finds no server, and says so before it sends anything.
    host.messages.clear();
    EXPECT_FALSE(sendDate(dateSnapshotOf(std::tm{}), slow, host));
    EXPECT_EQ(host.messages,
              (std::vector<ShownMessage>{{commErrorNaming(address().text() + ": a kapcsolat elutasítva"), 0x400}}));
    slow.release();
}

TEST_P(Ser2netExchange, ASecondProgramIsSentAwayWhileTheFirstHoldsThePort) {
    start();
    // From another machine: no lock of this one keeps it from the server.
    TempDir otherMachine;
    NetworkLine second(limits, otherMachine.path().string());
    EXPECT_EQ(second.open(address()), LineOpen::refused) << server->log();
    EXPECT_EQ(second.openFailure(), address().text() + ": a kapcsolat elutasítva");
    // The refused attempt has not disturbed the first connection, which still carries a whole
    // exchange.
    EXPECT_TRUE(sendDate(dateSnapshotOf(std::tm{}), line, host));
}

INSTANTIATE_TEST_SUITE_P(BothForms, Ser2netExchange, testing::Values(NetworkProtocol::rfc2217, NetworkProtocol::rawTcp),
                         protocolName);

TEST_F(Ser2netTest, TheRfc2217SettingsReachTheDevice) {
    // The server's own setting is another: the line's requests must change it.
    startServer({}, "9600n81");
    ASSERT_EQ(line.open(server->rfc2217()), LineOpen::opened) << server->log();
    // A second descriptor on the unit's device, to look at the settings while ser2net has it open.
    // O_NOCTTY keeps it from becoming the test's controlling terminal.
    int fd = open(unit->device().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    termios t{};
    ASSERT_EQ(tcgetattr(fd, &t), 0);
    close(fd);
    EXPECT_EQ(cfgetospeed(&t), speed_t(B2400));
    EXPECT_EQ(cfgetispeed(&t), speed_t(B2400));
    // Of the masked bits only CS8 may be set: eight data bits, no parity, one stop bit, no RTS/CTS
    // flow control.
    EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS), tcflag_t(CS8));
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF), tcflag_t(0));
    EXPECT_TRUE(sendDate(dateSnapshotOf(std::tm{}), line, host));
}

TEST_F(Ser2netTest, ARawPortDoesNotSpeakRfc2217) {
    startServer();
    NetworkAddress wrong = server->raw();
    // The raw port's address under the other protocol: the line tries to negotiate with a port
    // that only passes bytes on. It may take the 500 ms of negotiateMs, and the check below leaves
    // a second more.
    wrong.protocol = NetworkProtocol::rfc2217;
    NetworkLine probe(NetworkLine::Limits{.negotiateMs = 500}, locks.path().string());
    auto begin = Clock::now();
    EXPECT_EQ(probe.open(wrong), LineOpen::notRfc2217);
    EXPECT_LT(msSince(begin), 1500);
    EXPECT_EQ(probe.openFailure(), wrong.text() + ": nem RFC 2217-es szerver");
}

TEST_F(Ser2netTest, AServerByNameIsFoundAmongTheNamesAddresses) {
    startServer();
    NetworkAddress byName = server->rfc2217();
    byName.host = "localhost";
    ASSERT_EQ(line.open(byName), LineOpen::opened) << server->log();
    EXPECT_TRUE(sendDate(dateSnapshotOf(std::tm{}), line, host));
}

TEST_F(Ser2netTest, AStoppedServerRefusesTheConnection) {
    startServer();
    NetworkAddress address = server->rfc2217();
    // stop() returns true only once the process has ended, so nothing of this server listens on
    // the port any more.
    ASSERT_TRUE(server->stop());
    EXPECT_EQ(line.open(address), LineOpen::refused);
}
