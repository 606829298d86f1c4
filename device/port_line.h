#pragma once
// The line of the port in use, whatever stands behind it: a local serial device, or a port on a
// serial device server (rfc2217://HOST:PORT, tcp://HOST:PORT). The program and the commands hold
// one and give it the port's name; it speaks through the serial or the network line.
#include <functional>
#include <string>
#include <string_view>

#include "device/line_open.h"
#include "device/network_address.h"
#include "device/network_line.h"
#include "device/serial_line.h"
#include "device/unit_line.h"

class PortLine : public UnitLine {
public:
    // `host` as for SerialLine (its lock folder is the network line's too); tests give folders of
    // their own.
    explicit PortLine(HostPaths host = {}, NetworkLine::Limits limits = {});
    PortLine(const PortLine&) = delete;
    PortLine& operator=(const PortLine&) = delete;

    // Takes `port` into use: a device path (empty for none) or a network address, which the line
    // checks; the one in use before is let go. The outcome, also for an address that is none.
    LineOpen initLine(std::string_view port);
    // Lets the port go, as SerialLine::releaseLine and NetworkLine::release do.
    void releaseLine();
    // The same at once with only async-signal-safe calls, for a program that a signal ends.
    void releaseLineForSignal() const noexcept;

    void flushInput() override { active().flushInput(); }
    bool sendByte(uint16_t value) override { return active().sendByte(value); }
    uint16_t receiveByte() override { return active().receiveByte(); }
    void pause(int milliseconds) override { active().pause(milliseconds); }
    void startExchange() override { active().startExchange(); }
    void endExchange(bool complete) override { active().endExchange(complete); }
    std::string openFailure() const override;
    std::string lostCause() const override { return active().lostCause(); }

    // As SerialLine::watchOutput, for either line.
    void watchOutput(std::function<void(int)> bytesLeft);
    // As SerialLine::whenInterrupted, for either line: the screen follows a resize during an exchange.
    void whenInterrupted(const Interrupted& callback);

    bool isOpen() const;
    // The port as messages name it: the device's path, or the address.
    std::string portName() const;
    // How the last attempt to take the port ended, or why it is no longer in use.
    LineOpen lastOpen() const;

private:
    enum class Kind { device, network, badAddress };
    UnitLine& active();
    const UnitLine& active() const;

    SerialLine serial_;
    NetworkLine network_;
    Kind kind_ = Kind::device;
    std::string badAddress_;  // the address as given, when it is none
    AddressParse addressFault_ = AddressParse::ok;
};
