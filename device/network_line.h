#pragma once
// The line to a switch unit on a serial device server: a TCP connection that speaks RFC 2217
// (Telnet COM-PORT-OPTION) and sets the server's port up as a local port is set up, or one that
// carries the unit's bytes as they are, the port's settings being the server's.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "device/com_port_setup.h"
#include "device/deadline.h"
#include "device/line_open.h"
#include "device/network_address.h"
#include "device/telnet_stream.h"
#include "device/unit_line.h"
#include "device/unit_rest.h"
#include "device/uucp_lock.h"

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

    // `lockDir` holds the lock files by which programs on this machine keep out of each other's
    // way, as for a local port; tests give folders of their own.
    explicit NetworkLine(Limits limits, std::string lockDir = "/run/lock");
    NetworkLine() : NetworkLine(Limits{}) {}
    NetworkLine(const NetworkLine&) = delete;
    NetworkLine& operator=(const NetworkLine&) = delete;
    ~NetworkLine() override;

    // Connects to `address` and, for RFC 2217, sets the line up and raises DTR. A port that
    // another program on this machine holds (its lock, keyed by the server's port whatever the
    // protocol), and a server that cannot be reached or set up, are not used: the line stays
    // closed with the reason, and each exchange first tries again. While it is connected the line
    // keeps the lock.
    LineOpen open(const NetworkAddress& address);
    // Waits, discarding what comes, until a unit left inside an exchange has given it up; drops DTR
    // and RTS (RFC 2217), ends the connection and gives up the lock.
    void release();
    // The same at once, with async-signal-safe calls only, for the application's signal handlers;
    // when the unit may be inside an exchange, a note beside the locks tells the next program.
    void releaseForSignal() const noexcept;

    // Connects again when the connection was lost or could not be made, then discards whatever
    // was received.
    void flushInput() override;
    // Queues the byte; what is queued goes out before the line waits for anything.
    bool sendByte(uint16_t value) override;
    uint16_t receiveByte() override;
    void pause(int milliseconds) override;
    // As on a local line (see UnitRest): a unit that may still be inside an earlier exchange, this
    // line's or a program's that ended in one, is given its time before the command byte.
    void startExchange() override;
    void endExchange(bool complete) override;
    std::string openFailure() const override;
    // The connection broke, or the server took back a setting, while in use.
    std::string lostCause() const override { return openFailure(); }

    // `bytesLeft` is told, as they leave, how many of the bytes sent from now on have left the
    // server's line: none that the server has not acknowledged, nor more than its 2400 baud can
    // have carried since it got them.
    void watchOutput(std::function<void(int)> bytesLeft);
    // Called, outside any signal handler, whenever a signal cuts one of the line's waits short
    // (connecting too); the wait then goes on.
    void whenInterrupted(Interrupted callback) { interrupted_ = std::move(callback); }

    bool isOpen() const { return fd_.load() >= 0; }
    const NetworkAddress& address() const { return address_; }
    // How the last attempt to connect ended, or why the connection is no longer in use.
    LineOpen lastOpen() const { return lastOpen_; }

private:
    enum class Fill { got, timedOut, closed };

    LineOpen connect();
    LineOpen establish();
    LineOpen negotiate(Nanos deadline);
    LineOpen awaitGreeting(Nanos deadline);
    LineOpen awaitSettings(ComPortSetup& setup, Nanos deadline);
    Fill fill(Nanos deadline);
    UnitRest::Heard listen(Nanos deadline);
    uint16_t nextByte();
    int bytesLeft() const;
    void reportBytesLeft();
    void take(const uint8_t* bytes, size_t count);
    bool writeAll(const std::vector<uint8_t>& wire, Nanos deadline);
    bool flushOutput();
    bool awaitServerTook(Nanos limit);
    bool optionsHeld() const;
    void endConnection(bool dropLines);
    void lose(LineOpen why);

    Limits limits_;
    std::string lockDir_;
    UucpLock lock_;
    UnitRest rest_;
    NetworkAddress address_;
    bool addressSet_ = false;
    std::atomic<int> fd_{-1};
    LineOpen lastOpen_ = LineOpen::lost;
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

    // Data bytes written since watchOutput, and those known to have left the server's line.
    std::function<void(int)> watcher_;
    int written_ = 0, left_ = 0;
    Interrupted interrupted_;
};
