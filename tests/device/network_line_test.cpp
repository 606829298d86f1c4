// The network line against servers the test plays: the set-up asked and checked, the exchanges
// through Telnet and raw TCP, and every way a server can fail the line, each within its bound.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "device/network_line.h"
#include "device/transfers.h"
#include "device/unit_protocol.h"
#include "tests/device/fake_com_server.h"
#include "tests/device/network_printers.h"
#include "tests/support/recording_host.h"
#include "tests/support/test_files.h"

namespace {

using namespace fake;
using Clock = std::chrono::steady_clock;

// These bounds are short so that the failing cases end quickly, and the tests measure elapsed time
// against them. Fields not named here, such as greetingMs, keep the defaults of Limits.
const NetworkLine::Limits limits{
    .connectMs = 1000, .negotiateMs = 500, .receiveMs = 1000, .sendMs = 500, .closeMs = 300};

// The cast drops fractions, so 999.9 ms reads as 999. The clock is steady, so a change of the
// system time during a test cannot bend a measurement.
long long msSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// The COM-PORT-OPTION requests in the order the line must send them, since the test compares the
// whole vector. The baud rate is four bytes, highest first: 0x0960 is 2400.
const std::vector<Bytes> lineSettings = {{COMPORT, 1, 0, 0, 9, 0x60},
                                         {COMPORT, 2, 8},
                                         {COMPORT, 3, 1},
                                         {COMPORT, 4, 1},
                                         {COMPORT, 5, 1},
                                         {COMPORT, 5, 8},
                                         {COMPORT, 5, 12},
                                         {COMPORT, 5, 7},
                                         {COMPORT, 5, 10}};

// A table in which 0xFF stands in many fields, so that the bytes sent are full of IAC.
ProgramTable tableWithIacs() {
    // 255 goes into relays for every third program, into onMinute for every odd one and into
    // repeatCount for all. Program 3 therefore has it in all three fields, while program 2 has it
    // in repeatCount only. The texts are formatted last, once the numbers of the entry are in
    // place.
    ProgramTable table;
    setDefaults(table);
    for (int i = 0; i < programCount; ++i) {
        SwitchProgram& p = table[size_t(i)];
        p.relays.number = int16_t(i % 3 == 0 ? 255 : i % 8);
        p.onMinute.number = int16_t(i % 2 ? 255 : i);
        p.repeatCount.number = 255;
        formatTexts(p);
    }
    return table;
}

// Joins the unit records of programs first to first + count - 1, the form in which blocks travel.
// The caller keeps that range inside the table: bytesOf(table, 25, 25) is the second block,
// programs 25 to 49.
Bytes bytesOf(const ProgramTable& table, int first, int count) {
    Bytes b;
    for (int i = first; i < first + count; ++i) {
        UnitRecord r = toUnitRecord(table[size_t(i)]);
        b.insert(b.end(), r.begin(), r.end());
    }
    return b;
}

// The unit's 500 bytes as a read gets them: every fifth 0xFF.
Bytes unitTable() {
    // Between the 0xFF bytes the values follow i * 7 cut to eight bits, so neighbours differ and a
    // lost, repeated or shifted byte shows up in the comparison. Index 37 gives 259, stored as 3.
    Bytes b;
    for (int i = 0; i < tableBytes; ++i) b.push_back(i % 5 == 0 ? 0xFF : uint8_t(i * 7));
    return b;
}

std::string commErrorWith(const std::string& failure) { return commErrorNaming(failure); }

// Each test gets a fresh fixture, so the lock files of one test cannot keep the line of another
// out, and the recorded messages start empty.
class NetworkLineTest : public testing::Test {
protected:
    // Declared before the line because the line's constructor takes its path. Members are
    // destroyed in reverse order, so the folder also outlives the line that keeps its locks there.
    TempDir locks;
    NetworkLine line{limits, locks.path().string()};
    RecordingHost host;
};

}  // namespace

TEST_F(NetworkLineTest, TheSettingsAreAskedAndTheLinesDroppedOnRelease) {
    std::vector<Element> requests, rest;
    std::vector<Bytes> settings;
    // The lambda plays the server's side and fills the locals it captured by reference. The test
    // thread looks at them only after join(), when the server no longer writes to them.
    Server server([&](Connection& c, int) {
        if (!c.acceptOptions(&requests)) return;
        settings = c.settings(9);
        c.confirm(settings);
        rest = c.rest();
    });
    ASSERT_EQ(line.open(server.address()), LineOpen::opened);
    EXPECT_TRUE(line.isOpen());
    EXPECT_EQ(line.openFailure(), "");
    // Released before the join, because what the server collects in rest() is the drop of the two
    // lines and the close that the release causes.
    line.release();
    server.join();
    EXPECT_EQ(requests.size(), 5u);
    EXPECT_EQ(settings, lineSettings);
    // The order matters as well as the content: DTR goes down, then RTS, and the connection ends
    // only after both requests have been sent.
    EXPECT_EQ(rest, (std::vector<Element>{dtrOff, rtsOff, closed}));
    EXPECT_FALSE(line.isOpen());
}

TEST_F(NetworkLineTest, AReadTakesTheUnitsBytesFromAmongTelnetCommands) {
    Bytes table = unitTable();
    std::vector<Element> answers;
    Server server([&](Connection& c, int) {
        if (!c.setUp() || c.data(1) != Bytes{dcReadPrograms}) return;
        // The acknowledge stands between two Telnet commands. The line has to strip both and still
        // find the one byte that starts the read.
        c.send({IAC, NOP, dcAck, IAC, GA});
        // The table in pieces, with commands of every kind between them.
        const std::vector<Bytes> between = {{IAC, WILL, TELNET_ECHO},
                                            {IAC, DO, TTYPE},
                                            subnegotiation({107, 0xFF}),
                                            {IAC, DM},
                                            {IAC, SB, 99, 1, 2, IAC, SE}};
        // Five commands cut the table into six pieces: 500 / 6 gives 83 bytes for each of the
        // first five, and the last takes the remaining 85. The cuts fall inside records, so a
        // record must survive a command in its middle.
        size_t piece = table.size() / (between.size() + 1), at = 0;
        for (const Bytes& command : between) {
            // Table bytes go out through sendData and commands through send: an 0xFF of the table
            // has to arrive as data, while the IAC that opens a command must reach the line as it
            // is.
            c.sendData(Bytes(table.begin() + long(at), table.begin() + long(at + piece)));
            c.send(command);
            at += piece;
        }
        c.sendData(Bytes(table.begin() + long(at), table.end()));
        answers = c.rest();
    });
    ASSERT_EQ(line.open(server.address()), LineOpen::opened);
    ProgramTable read;
    setDefaults(read);
    ASSERT_TRUE(readPrograms(read, line, host));
    EXPECT_TRUE(host.messages.empty());
    for (int i = 0; i < programCount; ++i) {
        // The programs are turned back into unit records for the comparison, so both the transport
        // and the decoding must have kept all ten bytes of each.
        UnitRecord r = toUnitRecord(read[size_t(i)]);
        EXPECT_EQ(Bytes(r.begin(), r.end()), Bytes(table.begin() + i * 10, table.begin() + i * 10 + 10)) << i;
    }
    line.release();
    server.join();
    // The server's offers are declined, and the line lets go as always.
    EXPECT_EQ(answers,
              (std::vector<Element>{
                  {Element::command, {DONT, TELNET_ECHO}}, {Element::command, {WONT, TTYPE}}, dtrOff, rtsOff, closed}));
}

TEST_F(NetworkLineTest, AWriteDoublesEveryIacAndWaitsForEachAcknowledge) {
    ProgramTable table = tableWithIacs();
    Bytes first, second;
    std::vector<Element> between;
    // The server acknowledges the command byte and then each block, and it withholds each
    // acknowledge until the 250 data bytes before it are in. Anything other than data that arrives
    // among them lands in between.
    Server server([&](Connection& c, int) {
        if (!c.setUp() || c.data(1) != Bytes{dcWritePrograms}) return;
        c.sendData({dcAck});
        first = c.data(programBlockSize, &between);
        c.sendData({dcAck});
        second = c.data(programBlockSize, &between);
        c.sendData({dcAck});
        c.rest();
    });
    ASSERT_EQ(line.open(server.address()), LineOpen::opened);
    EXPECT_TRUE(sendPrograms(table, line, host));
    EXPECT_EQ(host.messages, (std::vector<ShownMessage>{{programsSentText, 0x403}}));
    line.release();
    server.join();
    EXPECT_EQ(first, bytesOf(table, 0, 25));
    EXPECT_EQ(second, bytesOf(table, 25, 25));
    // An 0xFF sent without its double would be read as the start of a command, so it would show up
    // here or leave the blocks short.
    EXPECT_TRUE(between.empty());
}

TEST_F(NetworkLineTest, RawTcpCarriesTheBytesAsTheyAre) {
    ProgramTable table = tableWithIacs();
    Bytes unit = unitTable(), written;
    // The two arguments after the lambda are the number of connections to serve and whether the
    // server speaks Telnet. Both exchanges run over the one connection, so the write must not
    // reconnect after the read.
    Server server(
        [&](Connection& c, int) {
            if (c.data(1) != Bytes{dcReadPrograms}) return;
            c.send({dcAck});
            c.send(unit);  // 0xFF FF here is two of the unit's bytes
            if (c.data(1) != Bytes{dcWritePrograms}) return;
            c.send({dcAck});
            written = c.data(programBlockSize);
            c.send({dcAck});
            // The second block is collected separately and appended after the first was
            // acknowledged, so written holds all 50 programs in the order they were sent.
            Bytes rest = c.data(programBlockSize);
            written.insert(written.end(), rest.begin(), rest.end());
            c.send({dcAck});
            c.rest();
        },
        1, false);
    ASSERT_EQ(line.open(server.address(NetworkProtocol::rawTcp)), LineOpen::opened);
    ProgramTable read;
    setDefaults(read);
    ASSERT_TRUE(readPrograms(read, line, host));
    EXPECT_EQ(bytesOf(read, 0, 50), unit);
    EXPECT_TRUE(sendPrograms(table, line, host));
    line.release();
    server.join();
    EXPECT_EQ(written, bytesOf(table, 0, 50));
}

TEST_F(NetworkLineTest, AServerThatRefusesTheBaudRateIsNotUsed) {
    // One entry for each connection the server takes: the first comes from open(), the second from
    // the exchange that tries again. Sized beforehand, so that each run of the lambda writes its
    // own slot.
    std::vector<std::vector<Element>> rests(2);
    Server server(
        [&](Connection& c, int i) {
            if (!c.acceptOptions()) return;
            std::vector<Bytes> s = c.settings(9);
            if (s.empty()) return;
            // 0x2580 is 9600 where 0x0960, 2400, was asked. The other eight settings are confirmed
            // as requested, so the baud rate alone decides the outcome.
            s[0] = {COMPORT, 1, 0, 0, 0x25, 0x80};  // 9600 is all it does
            c.confirm(s);
            rests[size_t(i)] = c.rest();
        },
        2);
    auto start = Clock::now();
    EXPECT_EQ(line.open(server.address()), LineOpen::notSettable);
    EXPECT_LT(msSince(start), limits.negotiateMs);  // the refusal is enough, no wait for the rest
    std::string failure = "rfc2217://127.0.0.1:" + std::to_string(server.port()) + ": nem állítható be";
    EXPECT_EQ(line.openFailure(), failure);
    // Each exchange tries again, and ends before its first byte with the reason.
    EXPECT_FALSE(sendPrograms(tableWithIacs(), line, host));
    EXPECT_EQ(host.messages, (std::vector<ShownMessage>{{commErrorWith(failure), 0x400}}));
    server.join();
    // DTR may have been raised before the refusal came: it is dropped.
    for (const auto& rest : rests) EXPECT_EQ(rest, (std::vector<Element>{dtrOff, rtsOff, closed}));
}

TEST_F(NetworkLineTest, AServerThatAnswersNothingDoesNotSpeakRfc2217) {
    std::vector<Element> sent;
    // The server only listens, so sent holds everything the line says before it gives up.
    Server server([&](Connection& c, int) { sent = c.rest(); });
    auto start = Clock::now();
    EXPECT_EQ(line.open(server.address()), LineOpen::notRfc2217);
    long long ms = msSince(start);
    // The silence has to last the whole negotiation time before the line decides. With these
    // limits the result comes between 500 ms and 1300 ms: 500 to negotiate, up to 300 to close and
    // 500 of slack for a slow machine.
    EXPECT_GE(ms, limits.negotiateMs);
    EXPECT_LT(ms, limits.negotiateMs + limits.closeMs + 500);
    server.join();
    // Nothing but the options was asked: a server that does not take them would pass anything
    // else on to the unit.
    ASSERT_EQ(sent.size(), 6u);
    // Five option requests and then the close make up the six elements. No DTR or RTS drop is
    // expected here, in contrast to a server that accepted the option and then refused a setting.
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(sent[i].kind, Element::command) << i;
    EXPECT_EQ(sent[5], closed);
    EXPECT_EQ(line.openFailure(), "rfc2217://127.0.0.1:" + std::to_string(server.port()) + ": nem RFC 2217-es szerver");
}

TEST_F(NetworkLineTest, TelnetServersThatDeclineWhatTheLineNeeds) {
    struct Case {
        const char* what;
        Bytes answer;
        LineOpen expected;
    };
    // Each answer replies to all five option requests at once, and the cases differ only in what
    // is declined. Losing COM-PORT-OPTION means the wrong kind of server, while losing binary in
    // either direction means one that cannot be set up.
    const Case cases[] = {
        {"no COM-PORT-OPTION",
         {IAC, DO, BINARY, IAC, WILL, BINARY, IAC, DO, SGA, IAC, WILL, SGA, IAC, DONT, COMPORT},
         LineOpen::notRfc2217},
        {"no binary from the server",
         {IAC, DO, BINARY, IAC, WONT, BINARY, IAC, DO, SGA, IAC, WILL, SGA, IAC, DO, COMPORT},
         LineOpen::notSettable},
        {"no binary to the server",
         {IAC, DONT, BINARY, IAC, WILL, BINARY, IAC, DO, SGA, IAC, WILL, SGA, IAC, DO, COMPORT},
         LineOpen::notSettable},
        // Go-ahead is taken out of the data anyway: a server that will not suppress it is usable.
        {"go-ahead not suppressed",
         {IAC, DO, BINARY, IAC, WILL, BINARY, IAC, DONT, SGA, IAC, WONT, SGA, IAC, DO, COMPORT},
         LineOpen::opened},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Server server([&](Connection& conn, int) {
            // The five requests are consumed first, so the answer follows them as a real reply
            // would.
            for (int i = 0; i < 5; ++i) conn.next();
            conn.send(c.answer);
            std::vector<Bytes> s = conn.settings(9);
            conn.confirm(s);
            conn.rest();
        });
        // A new line for each case, so that no negotiated state carries over from the case before.
        // It is released within the loop, before its server goes out of scope.
        NetworkLine probe(limits, locks.path().string());
        auto start = Clock::now();
        EXPECT_EQ(probe.open(server.address()), c.expected);
        // The outcome has to follow from the answer itself. A result that came only at the 500 ms
        // deadline would mean that the decline went unnoticed.
        EXPECT_LT(msSince(start), limits.negotiateMs);
        probe.release();
    }
}

TEST_F(NetworkLineTest, AServerThatLetsTheConnectionInAndSendsItAwayRefusesIt) {
    // Both protocols must report the same outcome. On Telnet the server even agrees to some
    // options first, so a promising start must not hide the close that follows.
    for (NetworkProtocol protocol : {NetworkProtocol::rfc2217, NetworkProtocol::rawTcp}) {
        bool telnet = protocol == NetworkProtocol::rfc2217;
        Server server(
            [&](Connection& c, int) {
                if (telnet) c.send({IAC, WILL, SGA, IAC, DO, COMPORT});
                const char* busy = "Port already in use\r\n";
                c.send(Bytes(busy, busy + std::strlen(busy)));
                c.close();
            },
            1, telnet);
        NetworkLine probe(limits, locks.path().string());
        // The TCP connection itself succeeds, so the refusal can only be learned from the close
        // that comes while open() is still working. The text sent before it must not count as a
        // usable line.
        EXPECT_EQ(probe.open(server.address(protocol)), LineOpen::refused);
        EXPECT_EQ(probe.openFailure(), server.address(protocol).text() + ": a kapcsolat elutasítva");
    }
}

TEST_F(NetworkLineTest, AGreetingOnRawTcpIsOverBeforeTheLineIsUsed) {
    Bytes clock;
    // The banner contains a '7', which is also the acknowledge byte. Were it still waiting when
    // the command goes out, it would pass for the unit's answer.
    Server server(
        [&](Connection& c, int) {
            const char* banner = "\r\nser2net port 7\r\n";
            c.send(Bytes(banner, banner + std::strlen(banner)));
            if (c.data(1) != Bytes{dcSetClock}) return;
            c.send({dcAck});
            clock = c.data(clockRecordSize);
            c.send({dcAck});
            c.rest();
        },
        1, false);
    auto start = Clock::now();
    ASSERT_EQ(line.open(server.address(NetworkProtocol::rawTcp)), LineOpen::opened);
    // Raw TCP has no negotiation to mark the end of a greeting, so open() waits a fixed time for
    // it. A faster return would leave a late banner to run into the first exchange.
    EXPECT_GE(msSince(start), limits.greetingMs);
    std::tm t{};
    t.tm_mon = 2;
    t.tm_mday = 31;
    t.tm_wday = 0;
    EXPECT_TRUE(sendDate(dateSnapshotOf(t), line, host));
    line.release();
    server.join();
    // The month is sent counted from 1, so tm_mon 2 becomes 3. The weekday is sent counted from
    // Monday as 0, so Sunday, tm_wday 0, becomes 6. Hour and minute are the zeros of the cleared
    // tm.
    EXPECT_EQ(clock, (Bytes{3, 31, 6, 0, 0}));
}

TEST_F(NetworkLineTest, ABrokenConnectionEndsTheExchangeAtOnceAndTheNextOneConnectsAgain) {
    Bytes unit = unitTable();
    Server server(
        [&](Connection& c, int i) {
            if (!c.setUp() || c.data(1) != Bytes{dcReadPrograms}) return;
            c.sendData({dcAck});
            // The connection number selects the behaviour: the first delivers 100 of the 500 bytes
            // and ends, the second delivers the whole table.
            if (i == 0) {
                c.sendData(Bytes(unit.begin(), unit.begin() + 100));
                return;  // and the connection ends
            }
            c.sendData(unit);
            c.rest();
        },
        2);
    ASSERT_EQ(line.open(server.address()), LineOpen::opened);
    ProgramTable table;
    setDefaults(table);
    ProgramTable before = table;
    auto start = Clock::now();
    EXPECT_FALSE(readPrograms(table, line, host));
    // Half the receive limit is 500 ms. Staying under it shows that the end of the connection was
    // noticed as such and not waited out as silence.
    EXPECT_LT(msSince(start), limits.receiveMs / 2);
    // The message names the cause under the communication error.
    std::string failure = "rfc2217://127.0.0.1:" + std::to_string(server.port()) + ": a kapcsolat megszakadt";
    EXPECT_EQ(host.messages, (std::vector<ShownMessage>{{commErrorWith(failure), 0x400}}));
    // The 100 bytes that did arrive make up ten whole programs, yet none may reach the caller's
    // table: a read changes it completely or not at all.
    EXPECT_EQ(bytesOf(table, 0, 50), bytesOf(before, 0, 50));
    EXPECT_EQ(line.lastOpen(), LineOpen::broken);
    EXPECT_EQ(line.openFailure(), failure);

    // No open() in between: the line keeps its address, and the exchange connects again by itself.
    EXPECT_TRUE(readPrograms(table, line, host));
    EXPECT_EQ(bytesOf(table, 0, 50), unit);
    line.release();
}

TEST_F(NetworkLineTest, ABannerBeforeTheRepliesIsNotTakenForTheAcknowledge) {
    // Starts as true, so the test also fails when the server leaves before it has made the check.
    bool early = true;
    Bytes clock;
    Server server([&](Connection& c, int) {
        const char* banner = "\r\nser2net port 7 device /dev/ttyS0\r\n";  // '7' is the acknowledge
        c.send(Bytes(banner, banner + std::strlen(banner)));
        if (!c.setUp() || c.data(1) != Bytes{dcSetClock}) return;
        // A line that took the banner's '7' for the acknowledge would send the clock record now.
        // 300 ms of quiet shows that it is still waiting.
        early = c.next(300).kind != Element::timedOut;  // nothing may come before the acknowledge
        c.sendData({dcAck});
        clock = c.data(clockRecordSize);
        c.sendData({dcAck});
        c.rest();
    });
    ASSERT_EQ(line.open(server.address()), LineOpen::opened);
    std::tm t{};
    t.tm_mon = 11;
    t.tm_mday = 24;
    t.tm_wday = 3;
    t.tm_hour = 18;
    t.tm_min = 30;
    EXPECT_TRUE(sendDate(dateSnapshotOf(t), line, host));
    line.release();
    server.join();
    EXPECT_FALSE(early);
    // December is tm_mon 11 and is sent as 12; Wednesday is tm_wday 3 and is sent as 2, counted
    // from Monday as 0.
    EXPECT_EQ(clock, (Bytes{12, 24, 2, 18, 30}));
}

TEST_F(NetworkLineTest, TheUnitsTimeToAnswerStartsWhenTheBytesHaveLeftTheServersLine) {
    // The server takes the block at once; its line needs 250 characters' time to send it on.
    const Nanos wire = programBlockSize * characterNanos / nanosPerMs;
    // Much shorter than the time the block spends on the wire, so a line that counted from the
    // last sendByte() would give up while the block is still on its way.
    const NetworkLine::Limits shortWait{.receiveMs = 400};
    // The wire time is about 1.04 s. The unit answers 200 ms after it, at about 1.24 s, which must
    // be accepted, or 600 ms after it, at about 1.64 s, which is too late because the line gives
    // up at about 1.44 s.
    for (int answerMs : {shortWait.receiveMs - 200, shortWait.receiveMs + 200}) {
        SCOPED_TRACE(answerMs);
        Server server(
            [&](Connection& c, int) {
                if (c.data(programBlockSize).size() != programBlockSize) return;
                auto arrived = Clock::now();
                // Anything but silence ends the server here. In the late case that is the close by
                // the line, which has given up by then. The sleep that follows fixes the moment of
                // the answer, counted from the arrival of the block.
                if (c.next(int(wire + answerMs)).kind != Element::timedOut) return;
                std::this_thread::sleep_until(arrived + std::chrono::milliseconds(wire + answerMs));
                c.send({dcAck});
                c.rest();
            },
            1, false);
        NetworkLine raw(shortWait, locks.path().string());
        ASSERT_EQ(raw.open(server.address(NetworkProtocol::rawTcp)), LineOpen::opened);
        for (int i = 0; i < programBlockSize; ++i) ASSERT_TRUE(raw.sendByte(uint16_t(i)));
        auto start = Clock::now();
        uint16_t reply = raw.receiveByte();
        long long ms = msSince(start);
        if (answerMs < shortWait.receiveMs) {
            EXPECT_EQ(reply, dcAck);
        } else {
            EXPECT_EQ(reply, rxTimeout);
            // The timeout has a lower bound as well: giving up before the wire time plus the
            // receive limit would cut off a unit that still had time to answer.
            EXPECT_GE(ms, wire + shortWait.receiveMs);
            EXPECT_LT(ms, wire + shortWait.receiveMs + 300);
        }
        raw.release();
    }
}

TEST_F(NetworkLineTest, ASilentUnitBehindRawTcpTimesOutAsOnALocalLine) {
    Server server([&](Connection& c, int) { c.rest(); }, 1, false);
    ASSERT_EQ(line.open(server.address(NetworkProtocol::rawTcp)), LineOpen::opened);
    auto start = Clock::now();
    EXPECT_FALSE(sendDate(dateSnapshotOf(std::tm{}), line, host));
    long long ms = msSince(start);
    EXPECT_GE(ms, limits.receiveMs);
    EXPECT_LT(ms, limits.receiveMs + 500);
    // The plain text without a cause: the connection still stands, so there is no failure of the
    // line to name.
    EXPECT_EQ(host.messages, (std::vector<ShownMessage>{{commErrorText, 0x400}}));
    // A silent unit is no fault of the connection, so the timeout must not close it.
    EXPECT_TRUE(line.isOpen());
    line.release();
}

TEST_F(NetworkLineTest, TheSignalHandlersWayOutDropsTheLinesToo) {
    std::vector<Element> rest;
    Server server([&](Connection& c, int) {
        if (c.setUp()) rest = c.rest();
    });
    ASSERT_EQ(line.open(server.address()), LineOpen::opened);
    // The server has to see the same farewell as after release(): DTR, RTS, close.
    line.releaseForSignal();
    server.join();
    EXPECT_EQ(rest, (std::vector<Element>{dtrOff, rtsOff, closed}));
    // The ordinary release still follows, as it may in a program that is ending, and must cope
    // with a line that was already let go.
    line.release();
}

TEST_F(NetworkLineTest, NothingListeningIsARefusal) {
    NetworkAddress a{NetworkProtocol::rawTcp, "127.0.0.1", closedPort()};
    EXPECT_EQ(line.open(a), LineOpen::refused);
    // After a failed open both calls must still return, with false and with rxTimeout, so that an
    // exchange can end in its usual way.
    EXPECT_FALSE(line.sendByte(dcSetClock));
    EXPECT_EQ(line.receiveByte(), rxTimeout);
}

TEST_F(NetworkLineTest, AnIpv6AddressIsConnectedTo) {
    int listener = socket(AF_INET6, SOCK_STREAM, 0);
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_loopback;
    // The port is left at 0, so the system picks a free one at bind(). getsockname() then writes
    // it back into the structure, in network byte order, hence the ntohs() below.
    socklen_t size = sizeof a;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        if (listener >= 0) close(listener);
        GTEST_SKIP() << "this machine has no IPv6 loopback address";
    }
    ASSERT_EQ(listen(listener, 1), 0);
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &size);
    NetworkAddress address;
    ASSERT_EQ(parseNetworkAddress("tcp://[::1]:" + std::to_string(ntohs(a.sin6_port)), address), AddressParse::ok);
    // Nobody calls accept(): the system completes the connection from the listener's queue, which
    // is enough for a raw line to open.
    EXPECT_EQ(line.open(address), LineOpen::opened);
    line.release();
    close(listener);
}

TEST_F(NetworkLineTest, AServerThatTakesNoMoreConnectionsCannotBeReachedInTime) {
    // A listener that accepts nothing: once its queue is full, the system no longer answers.
    uint16_t port = 0;
    int listener = loopbackSocket(0, port);
    ASSERT_GE(listener, 0);
    NetworkAddress address{NetworkProtocol::rawTcp, "127.0.0.1", port};
    // Each as from a machine of its own: a lock of this machine would keep all but the first out.
    std::vector<std::unique_ptr<TempDir>> folders;
    // Every line that got in stays alive here, because its connection has to go on occupying the
    // queue. How many fit depends on the system, so the loop goes on until one fails, at most
    // eight times.
    std::vector<std::unique_ptr<NetworkLine>> fillers;
    LineOpen last = LineOpen::opened;
    for (int i = 0; i < 8 && last == LineOpen::opened; ++i) {
        folders.push_back(std::make_unique<TempDir>());
        fillers.push_back(
            std::make_unique<NetworkLine>(NetworkLine::Limits{.connectMs = 300}, folders.back()->path().string()));
        auto start = Clock::now();
        last = fillers.back()->open(address);
        if (last != LineOpen::opened) {
            long long ms = msSince(start);
            // The line that fails must use up its own 300 ms limit. An earlier end would mean a
            // refusal, which is a different outcome from a server that does not answer.
            EXPECT_GE(ms, 300);
            EXPECT_LT(ms, 800);
        }
    }
    EXPECT_EQ(last, LineOpen::unreachable);
    // The lines go before the listener is closed and before their lock folders, which are
    // destroyed at the end of the test.
    fillers.clear();
    close(listener);
}

TEST_F(NetworkLineTest, ANameThatDoesNotResolve) {
    // The reserved top-level name .invalid never resolves; a name service that does not answer
    // gives the same outcome at the deadline.
    NetworkAddress a{NetworkProtocol::rfc2217, "nincs-ilyen-egyseg.invalid", 2000};
    auto start = Clock::now();
    EXPECT_EQ(line.open(a), LineOpen::unresolved);
    // The lookup falls under the connect limit too, so a name service that hangs cannot hold the
    // program longer than a silent server could.
    EXPECT_LT(msSince(start), limits.connectMs + 500);
    EXPECT_EQ(line.openFailure(), "rfc2217://nincs-ilyen-egyseg.invalid:2000: a gépnév nem oldható fel");
}

namespace {

// A raw server that counts the connections it took and answers each exchange as a unit would.
struct CountingServer {
    // Atomic because the server's thread counts while the test's thread reads. It is declared
    // before the server, so it exists before that thread can touch it and outlives it at the end.
    std::atomic<int> connections{0};
    Server server{[this](Connection& c, int) {
                      ++connections;
                      c.rest();
                  },
                  3, false};
};

}  // namespace

TEST_F(NetworkLineTest, OneProgramOfThisMachineAtATimeHoldsAServersPortWhateverTheProtocol) {
    CountingServer counting;
    NetworkAddress raw = counting.server.address(NetworkProtocol::rawTcp);
    // The name is made of host and port without the protocol, which is how a raw and an RFC 2217
    // line to the same port come to exclude each other.
    const std::string lock = "LCK..net-127.0.0.1-" + std::to_string(raw.port);
    ASSERT_EQ(line.open(raw), LineOpen::opened);
    EXPECT_EQ(locks.entries(), std::vector<std::string>{lock});
    char pid[16];
    // The number is padded to ten places and followed by a newline: 1234 becomes six blanks, 1234
    // and the line end. That is eleven characters, which fit the buffer with the closing zero.
    std::snprintf(pid, sizeof pid, "%10d\n", int(getpid()));
    EXPECT_EQ(readFile(locks / lock), pid);

    // Another copy of the program, by either protocol: kept out before it connects.
    for (NetworkProtocol protocol : {NetworkProtocol::rawTcp, NetworkProtocol::rfc2217}) {
        NetworkLine second(limits, locks.path().string());
        NetworkAddress address = counting.server.address(protocol);
        EXPECT_EQ(second.open(address), LineOpen::busy);
        EXPECT_EQ(second.openFailure(), address.text() + ": más program használja");
        EXPECT_FALSE(sendDate(dateSnapshotOf(std::tm{}), second, host));
        // The messages of both rounds gather in the same host, so only the latest belongs to this
        // protocol.
        EXPECT_EQ(host.messages.back().text, commErrorWith(address.text() + ": más program használja"));
    }
    // Only the first line ever reached the server. The check of the lock has to come before
    // connecting, since a second connection could disturb the exchange of the program that holds
    // the port.
    EXPECT_EQ(counting.connections, 1);
    EXPECT_EQ(locks.entries(), std::vector<std::string>{lock});

    // Once the first lets the port go, the other's next exchange takes it.
    NetworkLine second(limits, locks.path().string());
    // The open fails, but the address stays with the line, so flushInput() below can try it again
    // once the lock is gone.
    EXPECT_EQ(second.open(raw), LineOpen::busy);
    line.release();
    EXPECT_TRUE(locks.entries().empty());
    // Stands for the start of an exchange: on a line that is not open it connects and takes the
    // lock.
    second.flushInput();
    EXPECT_TRUE(second.isOpen());
    EXPECT_EQ(locks.entries(), std::vector<std::string>{lock});
    second.release();
    EXPECT_TRUE(locks.entries().empty());
}

TEST_F(NetworkLineTest, ALockLeftByAProgramThatIsGoneIsTakenAndTheUnitGivenItsRest) {
    const NetworkLine::Limits quick{.receiveMs = 300};
    Clock::time_point commandAt{};
    Server server(
        [&](Connection& c, int) {
            if (c.data(1) != Bytes{dcSetClock}) return;
            commandAt = Clock::now();
            c.answerClock();
            c.rest();
        },
        1, false);
    NetworkAddress address = server.address(NetworkProtocol::rawTcp);
    // A child that ends at once supplies a process number that did exist and is now gone. _exit()
    // leaves without running the test program's exit handlers a second time.
    pid_t gone = fork();
    if (gone == 0) _exit(0);
    // Without this wait the ended child would remain as a zombie, and its number would still
    // belong to a process.
    waitpid(gone, nullptr, 0);
    char pid[16];
    std::snprintf(pid, sizeof pid, "%10d\n", int(gone));
    writeFile(locks / ("LCK..net-127.0.0.1-" + std::to_string(address.port)), pid);
    NetworkLine taker(quick, locks.path().string());
    auto start = Clock::now();
    ASSERT_EQ(taker.open(address), LineOpen::opened);
    // It may have left the unit inside an exchange: the command byte waits for the unit's rest.
    EXPECT_TRUE(sendDate(dateSnapshotOf(std::tm{}), taker, host));
    server.join();
    // Measured from before the open, with 100 ms allowed for timing. A command byte that came
    // sooner could reach a unit still inside the exchange of the program that is gone.
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(commandAt - start).count(), UnitRest::restMs - 100);
    taker.release();
    EXPECT_TRUE(locks.entries().empty());
}

// A unit whose exchange broke off is still inside it: a late byte of it is discarded, not taken for
// the next acknowledge, and the next command byte goes only once the unit has been quiet for its rest.
TEST_F(NetworkLineTest, AfterABrokenExchangeTheNextWaitsUntilTheUnitHasGivenItUp) {
    Clock::time_point lateByteAt{}, commandAt{};
    Bytes clock;
    Server server(
        [&](Connection& c, int) {
            if (c.data(1) != Bytes{dcSetClock}) return;
            c.send({dcAck});
            c.data(clockRecordSize);
            // The final acknowledge comes after the line has given up on it.
            std::this_thread::sleep_for(std::chrono::milliseconds(limits.receiveMs + 500));
            c.send({dcAck});
            lateByteAt = Clock::now();
            if (c.data(1) != Bytes{dcSetClock}) return;
            commandAt = Clock::now();
            clock = c.answerClock();
            c.rest();
        },
        1, false);
    ASSERT_EQ(line.open(server.address(NetworkProtocol::rawTcp)), LineOpen::opened);
    // The clock record goes unacknowledged, so this fails about 1 s after it. The late acknowledge
    // follows at 1.5 s, when the next exchange is already waiting.
    EXPECT_FALSE(sendDate(dateSnapshotOf(std::tm{}), line, host));
    EXPECT_EQ(host.messages, (std::vector<ShownMessage>{{sendFailedText, 0x400}}));
    // Noted beside the lock for a program that would come next.
    EXPECT_EQ(locks.entries(), (std::vector<std::string>{"LCK..net-127.0.0.1-" + std::to_string(server.port()),
                                                         "zevlon7..net-127.0.0.1-" + std::to_string(server.port())}));
    std::tm t{};
    t.tm_mon = 4;
    t.tm_mday = 9;
    t.tm_wday = 6;
    EXPECT_TRUE(sendDate(dateSnapshotOf(t), line, host));
    EXPECT_EQ(host.messages.back(), (ShownMessage{dateSentText, 0x403}));
    line.release();
    server.join();
    // May is tm_mon 4 and is sent as 5; Saturday is tm_wday 6 and is sent as 5. A late acknowledge
    // taken for the answer to the new command would have put the exchange out of step.
    EXPECT_EQ(clock, (Bytes{5, 9, 5, 0, 0}));
    // The rest counts from the late byte and not from the failure: each byte shows that the unit
    // is still busy, so the waiting starts over.
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(commandAt - lateByteAt).count(),
              UnitRest::restMs - 100);
    // A complete exchange leaves the unit at rest: no note is left.
    EXPECT_TRUE(locks.entries().empty());
}

// A program that ended in an exchange tells the next one by its note: that one gives the unit its rest.
TEST_F(NetworkLineTest, TheNoteOfAnExchangeCutShortMakesTheNextProgramWait) {
    Clock::time_point lastByteAt{}, commandAt{};
    Server server(
        [&](Connection& c, int i) {
            // The first connection belongs to the program that breaks off in a read, the second to
            // the one that sets the clock after it.
            if (c.data(1) != Bytes{i == 0 ? dcReadPrograms : dcSetClock}) return;
            if (i == 0) {
                c.send({dcAck});
                c.send(Bytes(100, 0x01));  // and no more: the unit broke off
                lastByteAt = Clock::now();
                c.rest();
                return;
            }
            commandAt = Clock::now();
            c.answerClock();
            c.rest();
        },
        2, false);
    NetworkAddress address = server.address(NetworkProtocol::rawTcp);
    ProgramTable table;
    setDefaults(table);
    {
        // In a scope of its own to play a program that ends. What the next line can learn of it is
        // only what it left in the lock folder.
        NetworkLine first(limits, locks.path().string());
        ASSERT_EQ(first.open(address), LineOpen::opened);
        EXPECT_FALSE(readPrograms(table, first, host));
        auto releasing = Clock::now();
        first.release();
        EXPECT_LT(msSince(releasing), 300) << "the note tells the next program: no wait at the end";
    }
    // The lock is gone, so the port is free to take, while the note stays behind.
    EXPECT_EQ(locks.entries(), std::vector<std::string>{"zevlon7..net-127.0.0.1-" + std::to_string(address.port)});
    NetworkLine next(limits, locks.path().string());
    ASSERT_EQ(next.open(address), LineOpen::opened);
    EXPECT_TRUE(sendDate(dateSnapshotOf(std::tm{}), next, host));
    next.release();
    server.join();
    // The next line has seen none of these bytes itself. It can only keep this distance because
    // the note tells it to.
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(commandAt - lastByteAt).count(), UnitRest::restMs);
    EXPECT_TRUE(locks.entries().empty());
}

// The server's line takes 1.04 s for a block at 2400 baud: what it has not sent has not left.
TEST_F(NetworkLineTest, TheProgressCountsOnlyBytesThatHaveLeftTheServersLine) {
    const Nanos wireMs = programBlockSize * characterNanos / nanosPerMs;
    Server server(
        [&](Connection& c, int) {
            if (c.data(programBlockSize).size() != programBlockSize) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(wireMs + 100));
            c.send({dcAck});
            c.rest();
        },
        1, false);
    ASSERT_EQ(line.open(server.address(NetworkProtocol::rawTcp)), LineOpen::opened);
    std::vector<std::pair<Nanos, int>> reports;
    Clock::time_point start;
    // The callback gets the number of bytes that have left so far. Each report is stored with its
    // time, and the checks are made after the wait is over.
    line.watchOutput([&](int left) {
        reports.emplace_back(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count(), left);
    });
    for (int i = 0; i < programBlockSize; ++i) ASSERT_TRUE(line.sendByte(uint16_t(i)));
    start = Clock::now();
    EXPECT_EQ(line.receiveByte(), dcAck);
    // The callback refers to locals of this test, while the line belongs to the fixture and
    // outlives them, so it must be removed before the test returns.
    line.watchOutput(nullptr);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().second, programBlockSize);
    EXPECT_GT(reports.size(), 10u) << "the wait told nothing of the bytes leaving";
    int before = 0;
    // The count must rise with every report and may not run ahead of the wire. With about 4.16 ms
    // for a character, a report at 110 ms may name at most 26 + 1 = 27 bytes. The final count of
    // 250 is left out of the time check.
    for (auto [at, left] : reports) {
        EXPECT_GT(left, before);
        before = left;
        if (left < programBlockSize) {
            EXPECT_LE(left, at / characterNanos + 1) << "at " << at / nanosPerMs << " ms";
        }
    }
    line.release();
}
