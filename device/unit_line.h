#pragma once
// The byte line the unit protocol talks over: the port's line in the program (a local device or a
// port on the network), a script in tests.
#include <cstdint>
#include <string>

// receiveByte's result when no byte came in time; outside the byte range, so never data.
inline constexpr uint16_t rxTimeout = 0x101;

class UnitLine {
public:
    virtual ~UnitLine() = default;
    // Discards whatever was received, without waiting for more.
    virtual void flushInput() = 0;
    // Sends the low 8 bits of `value`; true when handed to the transmitter, false when dropped.
    virtual bool sendByte(uint16_t value) = 0;
    // The next byte 0-255, or rxTimeout.
    virtual uint16_t receiveByte() = 0;
    virtual void pause(int milliseconds) = 0;
    // Right before an exchange's first byte: the line makes sure the far end is not still inside an
    // earlier exchange, which would take the command byte for its own.
    virtual void startExchange() {}
    // The exchange is over: complete (the unit is at rest), or broken off (it may still be in it).
    virtual void endExchange(bool complete) { (void)complete; }
    // After flushInput: empty when the line can be used, else the device and why it could not be
    // opened, one line of text for the message that ends the exchange.
    virtual std::string openFailure() const { return {}; }
    // After an exchange that failed: where the line itself ended it and has a cause to name (a
    // connection that broke), the port and why, for the message's third line; else empty. A local
    // device that hangs up is what the message already asks the user to check.
    virtual std::string lostCause() const { return {}; }
};
