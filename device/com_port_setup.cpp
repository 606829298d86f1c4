/*
 * Lists the requests that put a serial server's port into the unit's settings and keeps a state
 * for each setting as the replies come in. requests() gives the nine requests; takeReply() sorts a
 * reply by its command number and has settle() mark the setting; state() sums the marks up. Only
 * seven settings are tracked, since the two questions about DTR and RTS settle the same entries as
 * the commands that set them. releaseCommands() needs none of this state.
 */
#include "device/com_port_setup.h"

#include "device/telnet_stream.h"
#include "device/unit_protocol.h"

namespace {

constexpr uint8_t noParity = 1;
constexpr uint8_t oneStopBit = 1;
constexpr uint8_t dataBits = 8;

// Reads b[0] to b[3] unchecked, so the caller must make sure of four bytes first.
uint32_t bigEndian(std::span<const uint8_t> b) {
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}

}  // namespace

std::vector<std::vector<uint8_t>> ComPortSetup::requests() {
    constexpr uint32_t baud = unitBaudRate;
    // The baud rate goes out as four bytes, highest first: 2400 is 0, 0, 9, 96. The DTR and RTS
    // questions follow the commands that set them, so that their answers tell the state after the
    // change.
    return {
        {comSetBaudRate, uint8_t(baud >> 24), uint8_t(baud >> 16), uint8_t(baud >> 8), uint8_t(baud)},
        {comSetDataSize, dataBits},
        {comSetParity, noParity},
        {comSetStopSize, oneStopBit},
        {comSetControl, controlNoFlowControl},
        {comSetControl, controlDtrOn},
        {comSetControl, controlRtsOff},
        {comSetControl, controlRequestDtr},
        {comSetControl, controlRequestRts},
    };
}

void ComPortSetup::settle(Setting setting, bool confirmed) {
    // A refusal is final: a later reply with the right value cannot turn the setting back to
    // confirmed.
    if (settings_[setting] == State::refused) return;
    settings_[setting] = confirmed ? State::confirmed : State::refused;
}

void ComPortSetup::takeReply(std::span<const uint8_t> parameters) {
    // A reply needs its command and at least one value byte; past this test value[0] exists in
    // every case below.
    if (parameters.size() < 2) return;
    uint8_t command = parameters[0];
    std::span<const uint8_t> value = parameters.subspan(1);
    switch (command) {
    case comServerReply + comSetBaudRate:
        // A baud rate of any other length is passed over and leaves the setting waiting. The reply
        // 101, 0, 0, 9, 96 confirms it.
        if (value.size() == 4) settle(baudRate, bigEndian(value) == unitBaudRate);
        break;
    case comServerReply + comSetDataSize: settle(dataSize, value[0] == dataBits); break;
    case comServerReply + comSetParity: settle(parity, value[0] == noParity); break;
    case comServerReply + comSetStopSize: settle(stopSize, value[0] == oneStopBit); break;
    case comServerReply + comSetControl:
        switch (value[0]) {
        case controlNoFlowControl: settle(flowControl, true); break;
        case 2:   // XON/XOFF
        case 3:   // hardware
        case 17:  // DCD
        case 19:  // DSR
            settle(flowControl, false);
            break;
        case controlDtrOn: settle(dtr, true); break;
        case controlDtrOff: settle(dtr, false); break;
        case controlRtsOff: settle(rts, true); break;
        case controlRtsOn: settle(rts, false); break;
        // The state asked for came back as the question: the device has no such line, as a
        // pseudo-terminal has none. A local line takes such a device too.
        case controlRequestDtr:
            if (settings_[dtr] == State::waiting) settle(dtr, true);
            break;
        case controlRequestRts:
            if (settings_[rts] == State::waiting) settle(rts, true);
            break;
        default: break;  // inbound flow control and the break state are not asked about
        }
        break;
    default: break;  // notices of line and modem state, flow control of the server: nothing to check
    }
}

// A setting without a reply still has the array's initial value, waiting, so confirmed needs an
// answer for all seven. One refusal decides at once, whatever the others are.
ComPortSetup::State ComPortSetup::state() const {
    bool all = true;
    for (State s : settings_) {
        if (s == State::refused) return State::refused;
        all = all && s == State::confirmed;
    }
    return all ? State::confirmed : State::waiting;
}

std::vector<uint8_t> releaseCommands() {
    std::vector<uint8_t> wire;
    // Each value gets a subnegotiation of its own, both appended to the same buffer, DTR first.
    for (uint8_t control : {controlDtrOff, controlRtsOff}) {
        const uint8_t parameters[] = {comSetControl, control};
        appendSubnegotiation(wire, optionComPort, parameters);
    }
    return wire;
}
