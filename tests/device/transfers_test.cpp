/*
 * Plays the clock, write and read exchanges against a scripted line and checks both what reaches
 * the line and what the user is told. A test loads the line with replies, stale bytes or a failure
 * before it starts the exchange. Afterwards it compares the recorded calls, the bytes sent and the
 * messages kept by the host. The clock and write exchanges share one table of outcomes, reading
 * has its own, and run lets the failures common to all three be tested in one loop.
 */
#include <gtest/gtest.h>

#include "device/transfers.h"
#include "device/unit_protocol.h"
#include "tests/device/scripted_line.h"
#include "tests/support/recording_host.h"

namespace {

// Which of the two appears depends on how far a write got: commError while an earlier acknowledge
// is still due, sendFailed once only the final one is outstanding.
const ShownMessage commError{commErrorText, 0x400};
const ShownMessage sendFailed{sendFailedText, 0x400};

DateSnapshot sampleSnapshot() {
    std::tm t{};
    // std::tm counts years from 1900 and months from 0, so month 11 is December.
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 24;
    t.tm_wday = 4;  // Thursday
    t.tm_hour = 14;
    t.tm_min = 5;
    return dateSnapshotOf(t);
}

// A table whose every value is distinct, so any mix-up of fields or programs shows.
ProgramTable distinctTable() {
    ProgramTable table;
    setDefaults(table);
    for (int i = 0; i < programCount; ++i) {
        int k = 0;
        // The numbers run on from three times the index: program 7 gets 21, 22, 23 and so on, in
        // the order the fields are visited.
        forEachValueField(table[size_t(i)], [&](auto& f) { f.number = int16_t(i * 3 + k++); });
    }
    return table;
}

std::vector<std::string> sends(const std::vector<uint8_t>& bytes) {
    std::vector<std::string> calls;
    for (uint8_t b : bytes) {
        char text[16];
        // Must match the line's own record of a send, two upper-case hex digits: 24 becomes "send
        // 18" and 5 becomes "send 05".
        snprintf(text, sizeof text, "send %02X", b);
        calls.push_back(text);
    }
    return calls;
}

bool sameTable(const ProgramTable& a, const ProgramTable& b) {
    for (int i = 0; i < programCount; ++i) {
        std::vector<std::pair<std::string, int>> fa, fb;
        // Text and number are compared together, so a field whose number is intact but whose text
        // changed still counts as a difference.
        forEachValueField(a[size_t(i)], [&](const auto& f) { fa.emplace_back(f.view(), f.number); });
        forEachValueField(b[size_t(i)], [&](const auto& f) { fb.emplace_back(f.view(), f.number); });
        if (fa != fb || a[size_t(i)].pulseMark != b[size_t(i)].pulseMark) return false;
    }
    return true;
}

void append(std::vector<std::string>& to, const std::vector<std::string>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

enum class Transfer { clock, write, read };

// Runs one of the three exchanges; true when it ended well.
bool run(Transfer transfer, UnitLine& line, Reporter& reporter) {
    // The table is local, so what a read stores is thrown away; callers look only at the result,
    // the line and the host.
    ProgramTable table = distinctTable();
    switch (transfer) {
    case Transfer::clock: return sendDate(sampleSnapshot(), line, reporter);
    case Transfer::write: return sendPrograms(table, line, reporter);
    // Reading leaves the switch and returns below, so that each path through the function ends in
    // a return.
    case Transfer::read: break;
    }
    return readPrograms(table, line, reporter);
}

}  // namespace

TEST(DateSnapshot, WeekdayRunsFromMondayAndTextsArePadded) {
    DateSnapshot s = sampleSnapshot();
    EXPECT_EQ(s.weekday, 3);
    EXPECT_STREQ(s.dateText, "2026.12.24");
    EXPECT_STREQ(s.hourText, "14");
    EXPECT_STREQ(s.minuteText, "05");

    // The two days around the wrap: std::tm has Sunday as 0 and Monday as 1, the snapshot has them
    // as 6 and 0. Thursday goes from 4 to 3.
    std::tm sunday{}, monday{};
    sunday.tm_wday = 0;
    monday.tm_wday = 1;
    EXPECT_EQ(dateSnapshotOf(sunday).weekday, 6);
    EXPECT_EQ(dateSnapshotOf(monday).weekday, 0);
}

TEST(SendDate, SendsTheSnapshotAfterTheAcknowledgeAndPause) {
    ScriptedLine line;
    RecordingHost host;
    // Left over from before the exchange; the flush has to remove it, so the two scripted replies
    // are the ones that count.
    line.stale = {dcAck};
    line.replies = {dcAck, dcAck};
    EXPECT_TRUE(sendDate(sampleSnapshot(), line, host));

    std::vector<std::string> expected = {"flush", "start", "send ED", "receive", "pause 100"};
    // Month, day, weekday, hour and minute. The year is not sent.
    append(expected, sends({12, 24, 3, 14, 5}));
    append(expected, {"receive", "end complete"});
    EXPECT_EQ(line.calls, expected);
    // The literal is split because D is a hex digit and would otherwise be read as part of the
    // \x03 escape.
    EXPECT_EQ(host.messages, (std::vector<ShownMessage>{{"\x03"
                                                         "Dátum letöltve.",
                                                         0x403}}));
}

TEST(SendPrograms, SendsBothHalvesAsRecordsWithAPauseAfterEachAcknowledge) {
    ProgramTable table = distinctTable();
    // 300 - 256 = 44, which is expected at index 70: program 7, ten bytes each, first field.
    table[7].relays.number = 300;  // beyond a byte: only the low 8 bits go out
    ScriptedLine line;
    RecordingHost host;
    // One acknowledge each for the command, the first half and the second half.
    line.replies = {dcAck, dcAck, dcAck};
    EXPECT_TRUE(sendPrograms(table, line, host));

    std::vector<uint8_t> records;
    for (int i = 0; i < programCount; ++i) {
        const SwitchProgram& p = table[size_t(i)];
        // This is the order of the fields on the wire, the same for each program.
        for (int16_t v :
             {p.relays.number, p.onDay.number, p.onHour.number, p.onMinute.number, p.offDay.number, p.offHour.number,
              p.offMinute.number, p.pulseSeconds.number, p.repeatType.number, p.repeatCount.number})
            records.push_back(uint8_t(v & 0xFF));
    }
    // An assertion that stops the test, since the slices at 250 below would run past a shorter
    // list.
    ASSERT_EQ(records.size(), 500u);
    EXPECT_EQ(records[70], 44);

    std::vector<std::string> expected = {"flush", "start", "send EF", "receive", "pause 100"};
    // The first half is 250 bytes, programs 0 to 24 whole. After the final acknowledge there is no
    // pause, the exchange ends directly.
    append(expected, sends({records.begin(), records.begin() + 250}));
    append(expected, {"receive", "pause 100"});
    append(expected, sends({records.begin() + 250, records.end()}));
    append(expected, {"receive", "end complete"});
    EXPECT_EQ(line.calls, expected);
    EXPECT_EQ(host.messages, (std::vector<ShownMessage>{{"\x03Programok letöltve.", 0x403}}));
}

TEST(SendPrograms, LeavesTheTableAsItWas) {
    ProgramTable table = distinctTable();
    ProgramTable before = table;
    ScriptedLine line;
    RecordingHost host;
    // All three acknowledges are there, so the whole table is sent before the comparison.
    line.replies = {dcAck, dcAck, dcAck};
    sendPrograms(table, line, host);
    EXPECT_TRUE(sameTable(table, before));
}

// Every way a write can end: the replies the unit gives, the message, and how far the PC got.
struct WriteCase {
    // Becomes part of the test name, so it must be unique within the suite and hold only letters
    // and digits.
    const char* name;
    bool programs;  // false: the clock
    // Too few replies make the timeout rows: the exchange waits for one that is not in the list.
    std::vector<uint16_t> replies;
    std::vector<ShownMessage> messages;
    // Counts the command byte too: 1 + 5 = 6 for a whole clock, 1 + 250 = 251 for half the
    // programs, 1 + 500 = 501 for all.
    size_t bytesSent;
};

class WriteOutcome : public testing::TestWithParam<WriteCase> {};

TEST_P(WriteOutcome, ShowsTheMessageOfItsRow) {
    const WriteCase& c = GetParam();
    ScriptedLine line;
    RecordingHost host;
    line.replies = {c.replies.begin(), c.replies.end()};
    bool acknowledged = c.programs ? sendPrograms(distinctTable(), line, host) : sendDate(sampleSnapshot(), line, host);
    EXPECT_FALSE(acknowledged);
    EXPECT_EQ(host.messages, c.messages);
    EXPECT_EQ(line.sent.size(), c.bytesSent);
    EXPECT_EQ(line.calls.front(), "flush");
    EXPECT_EQ(line.calls.back(), "end broken") << "the unit may still be in the exchange";
}

// At the first and middle acknowledge a wrong reply and a missing one give the same message. At
// the final one they differ: a missing reply shows sendFailed, a wrong one shows nothing, though
// the function still returns false.
INSTANTIATE_TEST_SUITE_P(Rows, WriteOutcome,
                         testing::Values(WriteCase{"ClockFirstTimesOut", false, {}, {commError}, 1},
                                         WriteCase{"ClockFirstWrong", false, {0x38}, {commError}, 1},
                                         WriteCase{"ClockFinalTimesOut", false, {dcAck}, {sendFailed}, 6},
                                         WriteCase{"ClockFinalWrong", false, {dcAck, 0x00}, {}, 6},
                                         WriteCase{"ProgramsFirstTimesOut", true, {}, {commError}, 1},
                                         WriteCase{"ProgramsFirstWrong", true, {0xEF}, {commError}, 1},
                                         WriteCase{"ProgramsMiddleTimesOut", true, {dcAck}, {commError}, 251},
                                         WriteCase{"ProgramsMiddleWrong", true, {dcAck, 0x36}, {commError}, 251},
                                         WriteCase{"ProgramsFinalTimesOut", true, {dcAck, dcAck}, {sendFailed}, 501},
                                         WriteCase{"ProgramsFinalWrong", true, {dcAck, dcAck, 0xFF}, {}, 501}),
                         [](const testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

// A byte the transmitter does not take ends the exchange there, with the message the reply that
// then never comes would have given; nothing more is sent or awaited.
struct DropCase {
    const char* name;
    Transfer transfer;
    int dropFrom;  // the first send (from 0, the command byte) that cannot be sent
    ShownMessage message;
};

TEST(Transfers, AByteThatCannotBeSentEndsTheExchangeAtOnce) {
    // In a write, send 0 is the command, 1 to 250 the first half and 251 to 500 the second. Send
    // 250 still lies before the middle acknowledge and gives commError; from 251 on only the final
    // one is left, hence sendFailed. The clock record, sends 1 to 5, is likewise followed by the
    // final acknowledge.
    const DropCase cases[] = {
        {"clock command", Transfer::clock, 0, commError},
        {"clock record", Transfer::clock, 3, sendFailed},
        {"write command", Transfer::write, 0, commError},
        {"write first half", Transfer::write, 1, commError},
        {"write end of the first half", Transfer::write, 250, commError},
        {"write second half", Transfer::write, 251, sendFailed},
        {"write last byte", Transfer::write, 500, sendFailed},
        {"read command", Transfer::read, 0, commError},
    };
    for (const DropCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedLine line;
        RecordingHost host;
        line.dropFrom = c.dropFrom;
        // Enough replies for a whole write, so an exchange that overlooked the dropped byte would
        // run on and show it.
        line.replies = {dcAck, dcAck, dcAck};
        EXPECT_FALSE(run(c.transfer, line, host));
        EXPECT_EQ(host.messages, std::vector<ShownMessage>{c.message});
        // Sends count from 0, so the number taken before the dropped one equals its index.
        EXPECT_EQ(line.sent.size(), size_t(c.dropFrom));
        // Guards the index size() - 2 below.
        ASSERT_GE(line.calls.size(), 2u);
        EXPECT_EQ(line.calls.back(), "end broken");
        // rfind with position 0 tests for a prefix. The failed send is itself recorded, so it must
        // be the last call before the end.
        EXPECT_EQ(line.calls[line.calls.size() - 2].rfind("send ", 0), 0u)
            << "the exchange went on after the dropped byte";
    }
}

TEST(Transfers, ALineWhoseDeviceDidNotOpenEndsTheExchangeNamingIt) {
    for (Transfer transfer : {Transfer::clock, Transfer::write, Transfer::read}) {
        ScriptedLine line;
        RecordingHost host;
        line.failure = "/dev/ttyUSB0: nincs ilyen eszköz";
        line.replies = {dcAck, dcAck, dcAck};
        EXPECT_FALSE(run(transfer, line, host));
        EXPECT_EQ(host.messages, (std::vector<ShownMessage>{{"\x03Kommunikációs hiba !\n\x03"
                                                             "Ellenörizze a csatlakoztatást !\n\x03"
                                                             "/dev/ttyUSB0: nincs ilyen eszköz",
                                                             0x400}}));
        // The failure is noticed after the flush: there is no start, so no end follows either, and
        // the waiting replies stay untouched.
        EXPECT_EQ(line.calls, std::vector<std::string>{"flush"});
    }
}

TEST(SendPrograms, AStaleByteCannotPassForTheAcknowledge) {
    ScriptedLine line;
    RecordingHost host;
    // Three acknowledges would carry a whole write if they survived the flush. No fresh reply is
    // scripted, so the first wait must fail.
    line.stale = {dcAck, dcAck, dcAck};
    sendPrograms(distinctTable(), line, host);
    EXPECT_EQ(host.messages, std::vector<ShownMessage>{commError});
}

TEST(ReadPrograms, StoresAllFiftyRecordsWithTextsAndPulseMarks) {
    ProgramTable table;
    setDefaults(table);
    ScriptedLine line;
    RecordingHost host;
    line.replies.push_back(dcAck);
    // Relays repeat after 8 programs and days after 7, so records that slip by one place show. Odd
    // programs go off at 06:05, the minute they go on; even ones at 06:45.
    for (int i = 0; i < programCount; ++i) {
        // relays, onDay, onHour, onMinute, offDay, offHour, offMinute, pulse, repeatType, repeatCount
        std::vector<uint16_t> r = {
            uint16_t(i % 8), uint16_t(i % 7), 6, 5, uint16_t(i % 7), 6, uint16_t(i % 2 ? 5 : 45), 30, 2,
            uint16_t(i % 7)};
        line.replies.insert(line.replies.end(), r.begin(), r.end());
    }
    line.replies.push_back(0x99);  // anything after the 500 bytes is not taken
    EXPECT_TRUE(readPrograms(table, line, host));

    std::vector<std::string> expected = {"flush", "start", "send EE"};
    // One acknowledge and 500 data bytes. Unlike the writes, a read has no pause after the
    // acknowledge.
    expected.insert(expected.end(), 501, "receive");
    expected.push_back("end complete");
    EXPECT_EQ(line.calls, expected);
    // A read that ends well is silent, where the writes confirm with a message.
    EXPECT_TRUE(host.messages.empty());

    const SwitchProgram& p3 = table[3];  // relays 3, on and off at day 3, 06:05: a pulse program
    EXPECT_EQ(p3.relays.number, 3);
    EXPECT_EQ(p3.relays.view(), "3");
    EXPECT_EQ(p3.onMinute.view(), "05");
    EXPECT_EQ(p3.offHour.view(), "06");
    EXPECT_EQ(p3.pulseSeconds.view(), "30");
    EXPECT_EQ(p3.repeatType.view(), "2");
    EXPECT_EQ(p3.repeatCount.number, 3);
    EXPECT_EQ(p3.pulseMark, 'i');
    EXPECT_EQ(table[4].offMinute.view(), "45");
    EXPECT_EQ(table[4].pulseMark, 'n');  // off at 06:45
    EXPECT_EQ(table[8].relays.number, 0);
    EXPECT_EQ(table[8].pulseMark, 'n');  // not used, even though on and off coincide
    // The last record, 49 % 7 = 0 and 49 % 8 = 1, shows that storing reaches the end of the table.
    EXPECT_EQ(table[49].onDay.number, 0);
    EXPECT_EQ(table[49].relays.number, 1);
}

TEST(ReadPrograms, BytesBeyondTheFieldsAreKeptAndMarked) {
    ProgramTable table;
    setDefaults(table);
    ScriptedLine line;
    RecordingHost host;
    line.replies.push_back(dcAck);
    line.replies.insert(line.replies.end(), 500, 200);
    // Stops here on failure, since the fields would then say nothing about the received bytes.
    ASSERT_TRUE(readPrograms(table, line, host));
    EXPECT_EQ(table[0].onHour.number, 200);
    // A number too wide for its field shows as stars across the field's width, two for an hour and
    // one for the relays, while the number itself stays 200.
    EXPECT_EQ(table[0].onHour.view(), "**");
    EXPECT_EQ(table[0].relays.view(), "*");
}

struct ReadCase {
    const char* name;
    std::vector<uint16_t> replies;
};

class ReadFailure : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadFailure, ShowsTheCommunicationErrorAndKeepsTheTable) {
    // The table starts with values other than the defaults, so a read that reset it before failing
    // would be caught as well.
    ProgramTable table = distinctTable();
    ProgramTable before = table;
    ScriptedLine line;
    RecordingHost host;
    line.replies = {GetParam().replies.begin(), GetParam().replies.end()};
    EXPECT_FALSE(readPrograms(table, line, host));
    EXPECT_EQ(host.messages, std::vector<ShownMessage>{commError});
    EXPECT_TRUE(sameTable(table, before));
}

std::vector<uint16_t> acknowledgedThen(size_t dataBytes) {
    std::vector<uint16_t> r{dcAck};
    // The data value is 7 throughout, so records stored from a broken-off read would differ from
    // the table above.
    r.insert(r.end(), dataBytes, 7);
    return r;
}

// 300 bytes are 30 whole records and 499 are one byte short of all 50. In neither case may
// anything reach the table, not even the complete records.
INSTANTIATE_TEST_SUITE_P(Rows, ReadFailure,
                         testing::Values(ReadCase{"FirstTimesOut", {}}, ReadCase{"FirstWrong", {0x38}},
                                         ReadCase{"BreaksOffAfter300", acknowledgedThen(300)},
                                         ReadCase{"BreaksOffAtTheLastByte", acknowledgedThen(499)}),
                         [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// A device path as udev names an adapter is longer than the box is wide: its start gives way, so
// that its end and the cause always show.
TEST(Transfers, ALongDeviceIsShortenedFromItsStartSoThatTheCauseShows) {
    // The shortened lines come to 35 characters with the three dots included, and accented letters
    // count as one each although they take two bytes in UTF-8. The last text has 32 characters and
    // stays whole. The third has 40, so its first 8 give way to the dots.
    const struct {
        std::string failure, line3;
    } cases[] = {
        {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3D4E5-if00-port0: nincs ilyen eszköz",
         "...5-if00-port0: nincs ilyen eszköz"},
        {"/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0: más program használja",
         "...1.0-port0: más program használja"},
        {"/dev/ttyUSB0: használatban lévö terminál", "...USB0: használatban lévö terminál"},
        {"/dev/ttyUSB0: nincs ilyen eszköz", "/dev/ttyUSB0: nincs ilyen eszköz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failure);
        ScriptedLine line;
        RecordingHost host;
        line.failure = c.failure;
        EXPECT_FALSE(run(Transfer::clock, line, host));
        // The failure is a third line below the two of commErrorText, with its own \x03 in front.
        EXPECT_EQ(host.messages, (std::vector<ShownMessage>{{std::string(commErrorText) + "\n\x03" + c.line3, 0x400}}));
    }
}
