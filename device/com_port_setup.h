#pragma once
// The settings of the unit's line asked of an RFC 2217 server, and its replies checked: 2400 baud,
// 8 data bits, no parity, 1 stop bit, no flow control, DTR on and RTS off.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

// COM-PORT-OPTION commands of the client; the server's replies carry the same number plus 100.
inline constexpr uint8_t comSetBaudRate = 1;
inline constexpr uint8_t comSetDataSize = 2;
inline constexpr uint8_t comSetParity = 3;
inline constexpr uint8_t comSetStopSize = 4;
inline constexpr uint8_t comSetControl = 5;
inline constexpr uint8_t comServerReply = 100;

// Values of SET-CONTROL.
inline constexpr uint8_t controlNoFlowControl = 1;
inline constexpr uint8_t controlRequestDtr = 7;
inline constexpr uint8_t controlDtrOn = 8;
inline constexpr uint8_t controlDtrOff = 9;
inline constexpr uint8_t controlRequestRts = 10;
inline constexpr uint8_t controlRtsOn = 11;
inline constexpr uint8_t controlRtsOff = 12;

class ComPortSetup {
public:
    enum class State { waiting, confirmed, refused };

    // The requests in the order they go out, each the parameters of one COM-PORT-OPTION
    // subnegotiation. The states of DTR and RTS are asked for as well: a server whose device has
    // no modem lines (a pseudo-terminal) confirms neither setting, but says so in that answer.
    static std::vector<std::vector<uint8_t>> requests();

    // Takes a COM-PORT-OPTION subnegotiation of the server, its parameters after the option byte.
    void takeReply(std::span<const uint8_t> parameters);
    // Refused as soon as one reply names another value than the one asked for; confirmed when
    // every setting was.
    State state() const;

private:
    enum Setting { baudRate, dataSize, parity, stopSize, flowControl, dtr, rts, settingCount };
    void settle(Setting setting, bool confirmed);

    std::array<State, settingCount> settings_{};
};

// Drops DTR and RTS: what goes to an RFC 2217 server before the connection ends.
std::vector<uint8_t> releaseCommands();
