#pragma once
// The byte line the unit protocol talks over: the serial line in the program, a script in tests.
#include <cstdint>
#include <string>

// receiveByte's result when no byte came in time; outside the byte range, so never data.
inline constexpr uint16_t rxTimeout = 0x101;

class UnitLine {
public:
    virtual ~UnitLine() = default;
    // Discards whatever was received, without waiting for more.
    virtual void flushInput() = 0;
    // Sends the low 8 bits of `value`; 0 when handed to the transmitter, 1 when dropped.
    virtual uint16_t sendByte(uint16_t value) = 0;
    // The next byte 0-255, or rxTimeout.
    virtual uint16_t receiveByte() = 0;
    virtual void pause(int milliseconds) = 0;
    // After flushInput: empty when the line can be used, else the device and why it could not be
    // opened, one line of text for the message that ends the exchange.
    virtual std::string openFailure() const { return {}; }
};
