#pragma once
// The serial line to the switch unit on a host serial device: 2400 baud 8N1, raw, no flow control.
#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "device/line_open.h"
#include "device/unit_line.h"

class SerialLine : public UnitLine {
public:
    static constexpr int defaultReceiveTimeoutMs = 4000;
    static constexpr int sendTimeoutMs = 500;  // a character takes about 4.2 ms

    // The program waits defaultReceiveTimeoutMs for each byte; tests may wait less, and may give
    // the folder in which the kernel lists the hardware of character devices.
    explicit SerialLine(int receiveTimeoutMs = defaultReceiveTimeoutMs, std::string charDeviceRoot = "/sys/dev/char")
        : receiveTimeoutMs_(receiveTimeoutMs), charDeviceRoot_(std::move(charDeviceRoot)) {}
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;
    ~SerialLine() override;

    // Opens `devicePath` (the current port's device; empty for none), sets the line up and raises
    // DTR. A device that cannot be opened or set up is not used: the line stays closed with the
    // reason, and each exchange then ends at once with a message that names it.
    LineOpen initLine(std::string_view devicePath);
    // Drops the byte when the transmitter has not taken it within sendTimeoutMs.
    uint16_t sendByte(uint16_t value) override;
    uint16_t receiveByte() override;
    // Opens the device again when it was lost or could not be opened before, but only a serial port
    // with hardware behind it (an adapter plugged in again): the number of a pseudo-terminal that
    // went away is soon another program's terminal. That one is opened again by initLine alone.
    void flushInput() override;
    std::string openFailure() const override;
    // Drops DTR and RTS and closes the device.
    void releaseLine();
    void pause(int milliseconds) override;

    // Drops DTR and RTS on the open device and lifts its exclusive use; only async-signal-safe
    // calls, for the application's signal handlers.
    void releaseLineForSignal() const noexcept;
    // Called, outside any signal handler, whenever a signal cuts one of the line's waits short; the
    // wait then goes on. The screen uses it to follow a resize during an exchange.
    void whenInterrupted(std::function<void()> callback) { interrupted_ = std::move(callback); }

    bool isOpen() const { return fd_.load() >= 0; }
    const std::string& devicePath() const { return path_; }
    // How the last attempt to take the device ended, or why it is no longer in use.
    LineOpen lastOpen() const { return lastOpen_; }

private:
    LineOpen open();
    LineOpen takeDevice(int fd);
    void reopenForExchange();
    void close();
    void lose();
    enum class Drain { done, stalled, lost };
    Drain drainOutput();

    int receiveTimeoutMs_;
    std::string charDeviceRoot_;
    std::string path_;
    std::atomic<int> fd_{-1};
    bool outputPending_ = false;
    LineOpen lastOpen_ = LineOpen::noPort;
    std::function<void()> interrupted_;
};
