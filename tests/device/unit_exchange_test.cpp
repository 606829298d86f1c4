// The serial line and the exchanges against the simulated unit on a pseudo-terminal.
#include <gtest/gtest.h>

#include "device/serial_line.h"
#include "device/transfers.h"
#include "device/unit_protocol.h"
#include "tests/device/unit_process.h"
#include "tests/support/recording_host.h"
#include "tests/support/test_files.h"

namespace {

// Runs sendPrograms, readPrograms and sendDate over a SerialLine whose far end is the simulated
// unit in a child process. A test calls start() with the faults it wants, runs an exchange, then
// compares the messages gathered by the host, the log line the unit prints for the exchange and,
// for reads, the table. The unit keeps its state in a file in the fixture's folder, so a second
// start() within a test meets what the first unit stored.
const ShownMessage commError{commErrorText, 0x400};

// The differing moduli make neighbouring programs differ, so a shifted or swapped record shows up.
// Program 49, for example, gets on-hour 49 % 24 = 1, on-minute 49, off-minute 10 and a pulse of 49
// % 59 + 1 = 50 seconds. The minutes stay within 0 to 59 only while there are at most 60 programs.
ProgramTable sampleTable() {
    ProgramTable table;
    setDefaults(table);
    for (int i = 0; i < programCount; ++i) {
        SwitchProgram& p = table[size_t(i)];
        p.relays.number = int16_t(i % 8);
        p.onDay.number = int16_t(i % 8);
        p.onHour.number = int16_t(i % 24);
        p.onMinute.number = int16_t(i);
        p.offDay.number = int16_t((i + 1) % 8);
        p.offHour.number = int16_t((i + 5) % 24);
        p.offMinute.number = int16_t(59 - i);
        p.pulseSeconds.number = int16_t(i % 59 + 1);
        p.repeatType.number = int16_t(i % 4);
        p.repeatCount.number = int16_t(i % 7);
        // The numbers were set directly, so the texts have to be made from them; the read-back
        // test compares a text too.
        formatTexts(p);
        applyPulseRule(p);
    }
    return table;
}

// Each byte brings its own leading space, so the result can follow "rx" or "tx" directly: 01 3B
// becomes " 01 3B".
std::string hexOf(const std::vector<uint8_t>& bytes) {
    std::string s;
    for (uint8_t b : bytes) {
        char h[4];
        snprintf(h, sizeof h, " %02X", b);
        s += h;
    }
    return s;
}

std::vector<uint8_t> recordsOf(const ProgramTable& table, int first, int count) {
    std::vector<uint8_t> bytes;
    for (int i = first; i < first + count; ++i) {
        UnitRecord r = toUnitRecord(table[size_t(i)]);
        bytes.insert(bytes.end(), r.begin(), r.end());
    }
    return bytes;
}

class UnitExchange : public testing::Test {
protected:
    // Starts the unit unpaced with the given faults and opens the line on it.
    void start(std::vector<std::string> faults = {}) {
        std::vector<std::string> args = {"--no-pacing", "--state", folder / "unit.state"};
        args.insert(args.end(), faults.begin(), faults.end());
        // The new unit is started before the old object is destroyed, so a test that restarts must
        // stop the first one itself, or two would share the state file.
        unit = std::make_unique<UnitProcess>(args);
        ASSERT_EQ(unit->device().rfind("/dev/", 0), 0u) << unit->device();
        line.initLine(unit->device());
        ASSERT_TRUE(line.isOpen());
    }
    // Even a unit told to misbehave must end with status 0 on SIGTERM; stop() gives 128 plus the
    // signal, or -1, for other ends.
    void TearDown() override {
        line.releaseLine();
        if (unit) {
            EXPECT_EQ(unit->stop(), 0);
        }
    }

    TempDir folder;
    std::unique_ptr<UnitProcess> unit;
    SerialLine line{testReceiveWaitMs};
    RecordingHost host;
};

}  // namespace

TEST_F(UnitExchange, WrittenProgramsReadBackTheSame) {
    start();
    ProgramTable table = sampleTable();
    sendPrograms(table, line, host);
    EXPECT_EQ(host.messages, (std::vector<ShownMessage>{{programsSentText, 0x403}}));
    // A write travels in two halves of 25 records, each acknowledged, while the read below gets
    // all 50 in one run.
    EXPECT_EQ(unit->nextLine(2000), "write rx EF | tx 37 | rx" + hexOf(recordsOf(table, 0, 25)) + " | tx 37 | rx" +
                                        hexOf(recordsOf(table, 25, 25)) + " | tx 37");

    ProgramTable read;
    setDefaults(read);
    EXPECT_TRUE(readPrograms(read, line, host));
    // Still only the message from the write: a successful read shows nothing.
    EXPECT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(unit->nextLine(2000), "read rx EE | tx 37 | tx" + hexOf(recordsOf(table, 0, 50)));
    for (int i = 0; i < programCount; ++i) {
        EXPECT_EQ(toUnitRecord(read[size_t(i)]), toUnitRecord(table[size_t(i)])) << i;
        EXPECT_EQ(read[size_t(i)].onMinute.view(), table[size_t(i)].onMinute.view());
        EXPECT_EQ(read[size_t(i)].pulseMark, table[size_t(i)].pulseMark);
    }
}

TEST_F(UnitExchange, TheProgramsOutliveTheUnit) {
    start();
    ProgramTable table = sampleTable();
    sendPrograms(table, line, host);
    line.releaseLine();
    EXPECT_EQ(unit->stop(), 0);

    start();
    ProgramTable read;
    setDefaults(read);
    ASSERT_TRUE(readPrograms(read, line, host));
    // Program 49 is the last record of the second half, so both halves must have been stored.
    EXPECT_EQ(toUnitRecord(read[49]), toUnitRecord(table[49]));
}

TEST_F(UnitExchange, TheClockIsSetFromTheSnapshot) {
    start();
    std::tm t{};
    t.tm_year = 127;
    t.tm_mon = 0;
    t.tm_mday = 3;
    t.tm_wday = 0;
    t.tm_hour = 23;
    t.tm_min = 59;
    sendDate(dateSnapshotOf(t), line, host);
    EXPECT_EQ(host.messages, (std::vector<ShownMessage>{{dateSentText, 0x403}}));
    // Month 0 goes out as 01, Sunday (0 in tm_wday) as 06, and 23:59 as 17 3B; the year is not
    // sent.
    EXPECT_EQ(unit->nextLine(2000), "clock rx ED | tx 37 | rx 01 03 06 17 3B | tx 37");
    EXPECT_NE(readFile(folder / "unit.state").find("clock 01 03 06 17 3B\n"), std::string::npos);
}

TEST_F(UnitExchange, ASilentUnitIsACommunicationError) {
    start({"--silent", "first"});
    sendDate(dateSnapshotOf(std::tm{}), line, host);
    EXPECT_EQ(host.messages, std::vector<ShownMessage>{commError});
    EXPECT_EQ(unit->nextLine(2000), "clock rx ED | silent");
}

TEST_F(UnitExchange, AWrongAcknowledgeStopsTheWrite) {
    start({"--wrong", "middle", "--wrong-byte", "36"});
    sendPrograms(sampleTable(), line, host);
    EXPECT_EQ(host.messages, std::vector<ShownMessage>{commError});
    std::string log = unit->nextLine(2000);
    // The log ends with the wrong byte, so the second half was never sent.
    EXPECT_EQ(log.substr(log.size() - 8), " | tx 36");
}

TEST_F(UnitExchange, AWrongFinalAcknowledgeShowsNothing) {
    start({"--wrong", "final"});
    sendPrograms(sampleTable(), line, host);
    // Neither the success text nor an error appears, unlike a missing final acknowledge, which the
    // next test covers.
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(UnitExchange, ASilentFinalAcknowledgeIsAFailedSend) {
    start({"--silent", "final"});
    sendDate(dateSnapshotOf(std::tm{}), line, host);
    EXPECT_EQ(host.messages, (std::vector<ShownMessage>{{sendFailedText, 0x400}}));
}

TEST_F(UnitExchange, AReadBrokenOffAfter300BytesLeavesTheTable) {
    start();
    // Fills the state file with programs other than the defaults, so that records taken over from
    // the broken read would be noticed.
    sendPrograms(sampleTable(), line, host);
    line.releaseLine();
    unit->stop();
    start({"--stop-after", "300"});
    ProgramTable table;
    setDefaults(table);
    ProgramTable before = table;
    EXPECT_FALSE(readPrograms(table, line, host));
    // The earlier send left its own message in front, hence back().
    EXPECT_EQ(host.messages.back(), commError);
    for (int i = 0; i < programCount; ++i) EXPECT_EQ(toUnitRecord(table[size_t(i)]), toUnitRecord(before[size_t(i)]));
    EXPECT_EQ(unit->nextLine(2000).substr(0, 24), "read rx EE | tx 37 | tx ");
}

TEST_F(UnitExchange, AHangUpMidWriteEndsAtOnce) {
    start({"--hangup-after", "100"});
    auto begin = std::chrono::steady_clock::now();
    sendPrograms(sampleTable(), line, host);
    // The bound shows that a lost line is noticed at once, not after a series of expired waits.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(3));
    EXPECT_EQ(host.messages, std::vector<ShownMessage>{commError});
    EXPECT_FALSE(line.isOpen());
    std::string log = unit->nextLine(2000);
    EXPECT_EQ(log.substr(log.size() - 10), " | hang up");
}

TEST_F(UnitExchange, ALateAcknowledgeIsNotLost) {
    // The acknowledge comes 1300 ms after the request, 300 ms past the 1000 ms wait. sendDate has
    // given up by then, but the byte must still reach the next receiveByte, so the failure may
    // neither close the line nor discard later input.
    start({"--late", std::to_string(testReceiveWaitMs + 300)});
    sendDate(dateSnapshotOf(std::tm{}), line, host);
    EXPECT_EQ(host.messages, std::vector<ShownMessage>{commError});
    EXPECT_EQ(line.receiveByte(), dcAck);
}
