/*
 * Turns a received byte stream into plain data, option replies and whole subnegotiations, and
 * builds the outgoing forms of the same. Received bytes pass one at a time through a state machine
 * whose place, pending verb and partial subnegotiation stay in the object between calls. Option
 * verbs go to the negotiation, which shares its per-side option table with the requests. Results
 * are appended to the caller's buffers, and nothing is sent from here, so the caller must put the
 * answers on the wire.
 */
#include "device/telnet_stream.h"

namespace {

void appendCommand(std::vector<uint8_t>& wire, uint8_t verb, uint8_t option) {
    wire.insert(wire.end(), {telnetIac, verb, option});
}

}  // namespace

void appendTelnetData(std::vector<uint8_t>& wire, uint8_t byte) {
    wire.push_back(byte);
    if (byte == telnetIac) wire.push_back(byte);
}

void appendSubnegotiation(std::vector<uint8_t>& wire, uint8_t option, std::span<const uint8_t> parameters) {
    wire.insert(wire.end(), {telnetIac, telnetSb, option});
    for (uint8_t b : parameters) appendTelnetData(wire, b);
    wire.insert(wire.end(), {telnetIac, telnetSe});
}

void TelnetStream::request(Side side, uint8_t option, std::vector<uint8_t>& wire) {
    Option& o = optionOf(side, option);
    o.wanted = true;
    // An option already on or awaiting its reply is not asked for again.
    if (o.q != Q::no) return;
    o.q = Q::wantYes;
    o.asked = true;
    appendCommand(wire, side == Side::local ? telnetWill : telnetDo, option);
}

TelnetStream::OptionState TelnetStream::state(Side side, uint8_t option) const {
    const Option& o = (side == Side::local ? local_ : remote_)[option];
    switch (o.q) {
    case Q::yes: return OptionState::on;
    case Q::wantYes: return OptionState::asked;
    case Q::no: break;
    }
    // The asked mark is never cleared, so an option that was on and then turned off by the other
    // end also reads as refused.
    return o.asked ? OptionState::refused : OptionState::off;
}

// An offer is taken when wanted and declined otherwise; a reply that only confirms the state the
// option is in gets no answer, so two ends can never bounce the same option back and forth.
void TelnetStream::negotiate(uint8_t verb, uint8_t option, Input& input) {
    bool enable = verb == telnetWill || verb == telnetDo;
    // WILL and WONT speak of the sender's own side, DO and DONT of ours: DO 3 concerns local
    // option 3 and is answered with WILL 3 or WONT 3.
    Side side = verb == telnetWill || verb == telnetWont ? Side::remote : Side::local;
    uint8_t yes = side == Side::remote ? telnetDo : telnetWill;
    uint8_t no = side == Side::remote ? telnetDont : telnetWont;
    Option& o = optionOf(side, option);
    if (enable) {
        if (o.q == Q::wantYes) o.q = Q::yes;
        else if (o.q == Q::no) {
            if (o.wanted) o.q = Q::yes;
            appendCommand(input.answers, o.wanted ? yes : no, option);
        }
    } else {
        if (o.q == Q::yes) appendCommand(input.answers, no, option);
        o.q = Q::no;
    }
}

void TelnetStream::endSubnegotiation(Input& input) {
    // An overlong subnegotiation is dropped here, not handed over truncated.
    if (!sub_.empty() && !subTooLong_) input.subnegotiations.push_back(sub_);
    sub_.clear();
    subTooLong_ = false;
}

void TelnetStream::receive(std::span<const uint8_t> wire, Input& input) {
    for (uint8_t b : wire) {
        switch (parse_) {
        case Parse::data:
            if (b == telnetIac) parse_ = Parse::command;
            else input.data.push_back(b);
            break;
        case Parse::command:
            parse_ = Parse::data;
            // Must be tested before the verbs, since 255 also passes the >= 251 check; the pair
            // 255 255 yields one data byte 255.
            if (b == telnetIac) input.data.push_back(b);
            else if (b >= telnetWill) {  // WILL, WONT, DO, DONT: the option follows
                verb_ = b;
                parse_ = Parse::option;
            } else if (b == telnetSb) {
                sub_.clear();
                subTooLong_ = false;
                parse_ = Parse::subnegotiation;
            }
            // Any other command (NOP, GA, DM, BRK, AYT, ...) carries nothing for the unit.
            break;
        case Parse::option:
            negotiate(verb_, b, input);
            parse_ = Parse::data;
            break;
        case Parse::subnegotiation:
            if (b == telnetIac) parse_ = Parse::subnegotiationCommand;
            else if (sub_.size() < subnegotiationLimit) sub_.push_back(b);
            else subTooLong_ = true;
            break;
        case Parse::subnegotiationCommand:
            if (b == telnetIac) {
                parse_ = Parse::subnegotiation;
                if (sub_.size() < subnegotiationLimit) sub_.push_back(b);
                else subTooLong_ = true;
            } else if (b == telnetSe) {
                endSubnegotiation(input);
                parse_ = Parse::data;
            } else {
                // A command without the SE: the subnegotiation was cut off; the command counts.
                sub_.clear();
                // Set before the nested call, so that it reads b as a command: after 255 250 44 1
                // 255 251, the bytes 44 1 are dropped and 251 awaits its option.
                parse_ = Parse::command;
                std::array<uint8_t, 1> rest{b};
                receive(rest, input);
            }
            break;
        }
    }
}
