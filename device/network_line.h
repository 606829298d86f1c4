#pragma once
// The line to a switch unit on a serial device server: a TCP connection that speaks RFC 2217
// (Telnet COM-PORT-OPTION) and sets the server's port up as a local port is set up, or one that
// carries the unit's bytes as they are, the port's settings being the server's.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "device/com_port_setup.h"
#include "device/deadline.h"
#include "device/network_address.h"
#include "device/network_open.h"
#include "device/telnet_stream.h"
#include "device/unit_line.h"

class NetworkLine : public UnitLine {
public:
    // Every wait of the line ends at one of these.
    struct Limits {
        int connectMs = 5000;    // the name looked up and the connection made
        int negotiateMs = 3000;  // the Telnet options and the line's settings agreed, or the greeting over
        int receiveMs = 4000;    // each awaited byte, from when what was sent has left the server's line
        int sendMs = 500;        // the server taking what is sent
        int closeMs = 500;       // the server reading the last commands before the connection ends
        int greetingMs = 200;    // raw TCP: the quiet after a connection that shows the server took it
    };

    NetworkLine() : NetworkLine(Limits{}) {}
    explicit NetworkLine(Limits limits) : limits_(limits) {}
    NetworkLine(const NetworkLine&) = delete;
    NetworkLine& operator=(const NetworkLine&) = delete;
    ~NetworkLine() override;

    // Connects to `address` and, for RFC 2217, sets the line up and raises DTR. A server that
    // cannot be reached or set up is not used: the line stays closed with the reason, and each
    // exchange first tries again.
    NetworkOpen open(const NetworkAddress& address);
    // Drops DTR and RTS (RFC 2217) and ends the connection.
    void release();
    // The same with async-signal-safe calls only, for the application's signal handlers.
    void releaseForSignal() const noexcept;

    // Connects again when the connection was lost or could not be made, then discards whatever
    // was received.
    void flushInput() override;
    // Queues the byte; what is queued goes out before the line waits for anything.
    uint16_t sendByte(uint16_t value) override;
    uint16_t receiveByte() override;
    void pause(int milliseconds) override;
    std::string openFailure() const override;

    bool isOpen() const { return fd_.load() >= 0; }
    const NetworkAddress& address() const { return address_; }
    // How the last attempt to connect ended, or why the connection is no longer in use.
    NetworkOpen lastOpen() const { return lastOpen_; }

private:
    enum class Fill { got, timedOut, closed };

    NetworkOpen connect();
    NetworkOpen negotiate(Nanos deadline);
    NetworkOpen awaitGreeting(Nanos deadline);
    NetworkOpen awaitSettings(ComPortSetup& setup, Nanos deadline);
    Fill fill(Nanos deadline);
    void take(const uint8_t* bytes, size_t count);
    bool writeAll(const std::vector<uint8_t>& wire, Nanos deadline);
    bool flushOutput();
    bool awaitServerTook(Nanos limit);
    bool optionsHeld() const;
    void endConnection(bool dropLines);
    void lose(NetworkOpen why);

    Limits limits_;
    NetworkAddress address_;
    bool addressSet_ = false;
    std::atomic<int> fd_{-1};
    NetworkOpen lastOpen_ = NetworkOpen::released;
    TelnetStream telnet_;
    ComPortSetup* setup_ = nullptr;  // while the settings are agreed
    bool established_ = false;       // agreed: from now on the options must hold
    const std::vector<uint8_t> releaseWire_ = releaseCommands();
    std::vector<uint8_t> out_;  // on the wire, not yet written
    long outData_ = 0;          // the unit's bytes among them
    Nanos lineFreeAt_ = 0;      // when the server's line will have sent what it was given
    bool sentSinceReceive_ = false;
    std::vector<uint8_t> in_;  // the unit's bytes received, from inNext_ on not yet taken
    size_t inNext_ = 0;
};
