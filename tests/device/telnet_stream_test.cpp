// The Telnet stream and the COM-PORT-OPTION settings, byte by byte: what goes out, what is data,
// what is answered, what the server's replies mean.
#include <gtest/gtest.h>

#include "device/com_port_setup.h"
#include "device/telnet_stream.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Side = TelnetStream::Side;
using State = TelnetStream::OptionState;

// Spelled out as numbers, so the expected bytes are checked against constants other than
// optionBinary and its like.
constexpr uint8_t IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
constexpr uint8_t NOP = 241, DM = 242, BRK = 243, AYT = 246, GA = 249;
constexpr uint8_t BINARY = 0, ECHO = 1, SGA = 3, TTYPE = 24, COMPORT = 44;

// The options the network line asks for, on a fresh stream; the bytes they went out as.
Bytes requestLineOptions(TelnetStream& s) {
    Bytes wire;
    // The local side comes first and goes out as WILL, the remote side as DO. The test of the
    // whole byte string depends on this order, with the com port last and asked for on the local
    // side alone.
    for (Side side : {Side::local, Side::remote}) {
        s.request(side, optionBinary, wire);
        s.request(side, optionSuppressGoAhead, wire);
    }
    s.request(Side::local, optionComPort, wire);
    return wire;
}

struct Received {
    Bytes data, answers;
    std::vector<Bytes> subnegotiations;
    // EXPECT_EQ needs this. It compares all three lists, so a byte that lands in the wrong one
    // fails the case.
    bool operator==(const Received&) const = default;
};

// Each byte comes out in decimal after a space: {255, 1} gives " 255 1", and an empty list gives
// an empty string.
std::string hex(const Bytes& b) {
    std::string s;
    for (uint8_t x : b) s += " " + std::to_string(x);
    return s;
}

// gtest finds this operator through the namespace of the type and prints both sides of a failed
// comparison with it.
std::ostream& operator<<(std::ostream& os, const Received& r) {
    os << "data" << hex(r.data) << " | answers" << hex(r.answers) << " | sub";
    for (const Bytes& s : r.subnegotiations) os << " [" << hex(s) << " ]";
    return os;
}

// `wire` received in the pieces that `cuts` make of it, on a stream that asked for the line's options.
Received receiveIn(const Bytes& wire, const std::vector<size_t>& cuts, bool requested) {
    TelnetStream s;
    // The request bytes are dropped. What counts is the state they leave, since it decides whether
    // an arriving DO or WILL is an answer or something new.
    if (requested) requestLineOptions(s);
    // One Input collects over all pieces while the stream keeps its place, so a command split
    // between two calls has to be completed by the later one.
    TelnetStream::Input in;
    size_t from = 0;
    // The cuts must rise and stay within the wire, since cut - from is unsigned. Five bytes with
    // cuts {1, 3} are passed on as 1, 2 and, after the loop, 2 bytes.
    for (size_t cut : cuts) {
        s.receive(std::span(wire).subspan(from, cut - from), in);
        from = cut;
    }
    // Takes what lies behind the last cut; without cuts this is the whole wire.
    s.receive(std::span(wire).subspan(from), in);
    return {in.data, in.answers, in.subnegotiations};
}

struct StreamCase {
    const char* what;
    bool requested;
    Bytes wire;
    Received expected;
};

}  // namespace

TEST(TelnetStream, DataGoesOutWithEveryIacDoubled) {
    // The counter is an int because a uint8_t would wrap to 0 after 255 and the loop would not
    // end.
    for (int b = 0; b < 256; ++b) {
        Bytes wire;
        appendTelnetData(wire, uint8_t(b));
        EXPECT_EQ(wire, (b == 255 ? Bytes{255, 255} : Bytes{uint8_t(b)})) << b;
    }
    Bytes wire;
    // One 255 stands in the middle and one at the end. The last must go out as 255 255 before the
    // closing 255 240; left single, it would pair up with the closing IAC and hide the end.
    const uint8_t parameters[] = {1, 0, 255, 9, 255};
    appendSubnegotiation(wire, COMPORT, parameters);
    EXPECT_EQ(wire, (Bytes{IAC, SB, COMPORT, 1, 0, 255, 255, 9, 255, 255, IAC, SE}));
}

TEST(TelnetStream, TheLineAsksForBinarySuppressGoAheadAndTheComPort) {
    TelnetStream s;
    EXPECT_EQ(requestLineOptions(s),
              (Bytes{IAC, WILL, BINARY, IAC, WILL, SGA, IAC, DO, BINARY, IAC, DO, SGA, IAC, WILL, COMPORT}));
    EXPECT_EQ(s.state(Side::local, BINARY), State::asked);
    // A request moves only its own side: the com port was asked for locally, so the remote side of
    // the same option is still off.
    EXPECT_EQ(s.state(Side::remote, COMPORT), State::off);
    // Asking again while the answer is awaited sends nothing.
    Bytes again;
    s.request(Side::local, optionBinary, again);
    EXPECT_TRUE(again.empty());
}

// Every case gives the same whole, byte by byte, and cut in two at every place.
TEST(TelnetStream, CommandsAreTakenOutOfTheDataWhereverTheyAreCut) {
    // The flag decides how the same bytes are read. DO BINARY on a stream that asked for nothing
    // is declined with WONT, while after the line's requests it is the awaited answer and gets
    // none. Command values such as 0xF0 or 0xFE are plain data unless an IAC precedes them. A
    // command inside a subnegotiation discards what was collected and still takes effect: WILL
    // ECHO is declined there and the 6 behind it is data again.
    const StreamCase cases[] = {
        {"plain bytes", false, {0, 13, 10, 0x37, 0xF0, 0xFE, 0xFA}, {{0, 13, 10, 0x37, 0xF0, 0xFE, 0xFA}, {}, {}}},
        {"doubled 0xFF", false, {IAC, IAC, 1, IAC, IAC, IAC, IAC}, {{255, 1, 255, 255}, {}, {}}},
        {"commands without data",
         false,
         {1, IAC, NOP, 2, IAC, GA, IAC, DM, 3, IAC, AYT, IAC, BRK, 4, IAC, 200, 5},
         {{1, 2, 3, 4, 5}, {}, {}}},
        {"an offer nobody asked for is declined", false, {7, IAC, WILL, ECHO, 8}, {{7, 8}, {IAC, DONT, ECHO}, {}}},
        {"a request for an unknown option is declined", false, {IAC, DO, TTYPE}, {{}, {IAC, WONT, TTYPE}, {}}},
        {"switching off what is off needs no answer", false, {IAC, WONT, ECHO, IAC, DONT, TTYPE}, {{}, {}, {}}},
        {"the answers to the line's requests need none",
         true,
         {IAC, DO, BINARY, IAC, WILL, BINARY, IAC, DO, SGA, IAC, WILL, SGA, IAC, DO, COMPORT},
         {{}, {}, {}}},
        {"an option that is on is not confirmed again",
         true,
         {IAC, DO, SGA, IAC, DO, SGA, IAC, WILL, SGA, IAC, WILL, SGA},
         {{}, {}, {}}},
        {"the server asking first for what the line wants", false, {IAC, DO, BINARY}, {{}, {IAC, WONT, BINARY}, {}}},
        {"an option switched off again is acknowledged",
         true,
         {IAC, WILL, BINARY, 9, IAC, WONT, BINARY},
         {{9}, {IAC, DONT, BINARY}, {}}},
        {"a refusal of a request needs no answer", true, {IAC, DONT, COMPORT, IAC, WONT, SGA}, {{}, {}, {}}},
        {"a reply of the com port",
         false,
         {1, IAC, SB, COMPORT, 101, 0, 0, 9, 0x60, IAC, SE, 2},
         {{1, 2}, {}, {{COMPORT, 101, 0, 0, 9, 0x60}}}},
        {"0xFF among the parameters",
         false,
         {IAC, SB, COMPORT, 107, IAC, IAC, IAC, SE},
         {{}, {}, {{COMPORT, 107, 255}}}},
        {"several subnegotiations",
         false,
         {IAC, SB, COMPORT, 106, 0, IAC, SE, IAC, SB, COMPORT, 107, 48, IAC, SE},
         {{}, {}, {{COMPORT, 106, 0}, {COMPORT, 107, 48}}}},
        {"a subnegotiation cut off by a command",
         false,
         {IAC, SB, COMPORT, 101, 1, IAC, WILL, ECHO, 6},
         {{6}, {IAC, DONT, ECHO}, {}}},
        {"an empty subnegotiation", false, {IAC, SB, IAC, SE, 5}, {{5}, {}, {}}},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(receiveIn(c.wire, {}, c.requested), c.expected);
        std::vector<size_t> everyByte;
        // Cuts 1 to size - 1 leave one byte per piece: {IAC, DO, TTYPE} gets the cuts {1, 2} and
        // arrives in three calls.
        for (size_t i = 1; i < c.wire.size(); ++i) everyByte.push_back(i);
        EXPECT_EQ(receiveIn(c.wire, everyByte, c.requested), c.expected);
        // receiveIn builds a new stream each time, so no option state carries over from one cut to
        // the next.
        for (size_t i = 1; i < c.wire.size(); ++i) EXPECT_EQ(receiveIn(c.wire, {i}, c.requested), c.expected) << i;
    }
}

TEST(TelnetStream, OptionStatesFollowTheAnswers) {
    TelnetStream s;
    requestLineOptions(s);
    TelnetStream::Input in;
    // DO and WILL turn an asked option on, DONT and WONT make it refused. DO and DONT speak about
    // the local side, WILL and WONT about the remote one.
    Bytes answers = {IAC, DO, BINARY, IAC, WILL, BINARY, IAC, DONT, COMPORT, IAC, WONT, SGA};
    s.receive(answers, in);
    EXPECT_EQ(s.state(Side::local, BINARY), State::on);
    EXPECT_EQ(s.state(Side::remote, BINARY), State::on);
    EXPECT_EQ(s.state(Side::local, COMPORT), State::refused);
    EXPECT_EQ(s.state(Side::remote, SGA), State::refused);
    // Only the remote side of SGA was answered, so the local request is still open.
    EXPECT_EQ(s.state(Side::local, SGA), State::asked);
    EXPECT_EQ(s.state(Side::local, ECHO), State::off);
    // Offered later after all, a wanted option is taken.
    in = {};
    Bytes offer = {IAC, WILL, SGA};
    s.receive(offer, in);
    // Refused differs from off: the stream still knows that it wanted the option and answers DO,
    // where an offer nobody asked for gets DONT.
    EXPECT_EQ(in.answers, (Bytes{IAC, DO, SGA}));
    EXPECT_EQ(s.state(Side::remote, SGA), State::on);
}

TEST(TelnetStream, AnOverlongSubnegotiationIsDroppedWhole) {
    Bytes wire = {IAC, SB, COMPORT};
    // Ten bytes beyond the limit, so the block is too long whether or not the option byte counts.
    for (size_t i = 0; i < TelnetStream::subnegotiationLimit + 10; ++i) wire.push_back(uint8_t(i));
    // The 0x37 and the second block show that the stream finds the end of the dropped block and
    // goes on normally: the first is data, the other is delivered complete.
    wire.insert(wire.end(), {IAC, SE, 0x37, IAC, SB, COMPORT, 105, 1, IAC, SE});
    EXPECT_EQ(receiveIn(wire, {}, false), (Received{{0x37}, {}, {{COMPORT, 105, 1}}}));
}

namespace {

// The server answers with the command number plus 100, so reply(1, baud2400) is {101, 0, 0, 9,
// 0x60}. The option byte COMPORT, which the stream leaves in front, is not part of it.
Bytes reply(uint8_t command, Bytes value) {
    value.insert(value.begin(), uint8_t(command + 100));
    return value;
}

struct SetupCase {
    const char* what;
    std::vector<Bytes> replies;
    ComPortSetup::State expected;
};

// Four bytes, the highest first: 9 * 256 + 96 = 2400.
const Bytes baud2400 = {0, 0, 9, 0x60};

// What a server that has a real UART behind it answers to every request.
std::vector<Bytes> uartReplies() {
    // The cases replace replies by index: 0 baud rate, 1 data bits, 2 parity, 3 stop bits, 4 flow
    // control, 5 and 6 DTR and RTS as set, 7 and 8 the same two as asked about afterwards.
    return {reply(1, baud2400), reply(2, {8}),  reply(3, {1}), reply(4, {1}), reply(5, {1}),
            reply(5, {8}),      reply(5, {12}), reply(5, {8}), reply(5, {12})};
}

// Works on a copy, so calls can be nested to replace two replies. The index must exist, as it is
// not checked.
std::vector<Bytes> with(std::vector<Bytes> replies, size_t index, Bytes replaced) {
    replies[index] = std::move(replaced);
    return replies;
}

}  // namespace

TEST(ComPortSetup, TheRequestsAskFor2400Baud8N1WithoutFlowControlDtrOnRtsOff) {
    Bytes wire;
    for (const Bytes& r : ComPortSetup::requests()) appendSubnegotiation(wire, optionComPort, r);
    // Frames the parameters by hand, so that the expectation does not rest on
    // appendSubnegotiation. Nothing is doubled here, which holds as long as no parameter is 255.
    auto sb = [](Bytes p) {
        Bytes b = {IAC, SB, COMPORT};
        b.insert(b.end(), p.begin(), p.end());
        b.insert(b.end(), {IAC, SE});
        return b;
    };
    Bytes expected;
    for (const Bytes& p :
         std::vector<Bytes>{{1, 0, 0, 9, 0x60}, {2, 8}, {3, 1}, {4, 1}, {5, 1}, {5, 8}, {5, 12}, {5, 7}, {5, 10}}) {
        Bytes b = sb(p);
        expected.insert(expected.end(), b.begin(), b.end());
    }
    EXPECT_EQ(wire, expected);
    // On release DTR goes off (9), then RTS is set off once more (12).
    EXPECT_EQ(releaseCommands(), (Bytes{IAC, SB, COMPORT, 5, 9, IAC, SE, IAC, SB, COMPORT, 5, 12, IAC, SE}));
}

TEST(ComPortSetup, EverySettingMustBeConfirmed) {
    using S = ComPortSetup::State;
    std::vector<Bytes> uart = uartReplies();
    // A pseudo-terminal behind the server: the modem lines are not set, and their states come back as asked.
    std::vector<Bytes> noModemLines = {reply(1, baud2400), reply(2, {8}), reply(3, {1}), reply(4, {1}),
                                       reply(5, {1}),      reply(5, {7}), reply(5, {10})};
    std::vector<Bytes> withNotices = uart;
    // The inner notice goes in first, while index 3 still means the reply on the stop bits; an
    // insertion at the front would shift it.
    withNotices.insert(withNotices.begin() + 3, reply(7, {0x30}));
    withNotices.insert(withNotices.begin(), reply(6, {0x60}));
    std::vector<Bytes> withoutStop = uart;
    withoutStop.erase(withoutStop.begin() + 3);
    // A wrong value refuses, a missing or unusable one leaves the setup waiting. 0x2580 is 9600
    // and 0x1C200 is 115200, both complete and wrong, while three bytes are no baud rate at all.
    // Value 14 says nothing about the flow control asked for, so that setting stays open. For DTR
    // either reply can refuse: 8 then 9 fails, and so does 9 then 8.
    const SetupCase cases[] = {
        {"a server with a UART", uart, S::confirmed},
        {"a server without modem lines", noModemLines, S::confirmed},
        {"notices of line and modem state between the replies", withNotices, S::confirmed},
        {"nothing yet", {}, S::waiting},
        {"no reply on the stop bits", withoutStop, S::waiting},
        {"9600 baud", with(uart, 0, reply(1, {0, 0, 0x25, 0x80})), S::refused},
        {"115200 baud", with(uart, 0, reply(1, {0, 1, 0xC2, 0})), S::refused},
        {"a baud rate cut short", with(uart, 0, reply(1, {0, 9, 0x60})), S::waiting},
        {"7 data bits", with(uart, 1, reply(2, {7})), S::refused},
        {"odd parity", with(uart, 2, reply(3, {2})), S::refused},
        {"2 stop bits", with(uart, 3, reply(4, {2})), S::refused},
        {"hardware flow control", with(uart, 4, reply(5, {3})), S::refused},
        {"XON/XOFF flow control", with(uart, 4, reply(5, {2})), S::refused},
        {"DTR stays off", with(with(uart, 5, reply(5, {9})), 7, reply(5, {9})), S::refused},
        {"DTR falls when asked about", with(uart, 7, reply(5, {9})), S::refused},
        {"RTS stays on", with(with(uart, 6, reply(5, {11})), 8, reply(5, {11})), S::refused},
        {"a refusal is not taken back by a later confirmation", with(uart, 5, reply(5, {9})), S::refused},
        {"inbound flow control and break state are not asked about", with(uart, 4, reply(5, {14})), S::waiting},
    };
    for (const SetupCase& c : cases) {
        ComPortSetup setup;
        // The replies go in one by one in list order, which matters where a later reply
        // contradicts an earlier one.
        for (const Bytes& r : c.replies) setup.takeReply(r);
        EXPECT_EQ(setup.state(), c.expected) << c.what;
    }
}
