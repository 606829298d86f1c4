#pragma once
// The serial line to the switch unit on a host serial device: 2400 baud 8N1, raw, no flow control.
#include <atomic>
#include <string>
#include <string_view>

#include "device/unit_line.h"

class SerialLine : public UnitLine {
public:
    static constexpr int defaultReceiveTimeoutMs = 4000;
    static constexpr int sendTimeoutMs = 500;  // a character takes about 4.2 ms

    // The program waits defaultReceiveTimeoutMs for each byte; tests may wait less.
    explicit SerialLine(int receiveTimeoutMs = defaultReceiveTimeoutMs) : receiveTimeoutMs_(receiveTimeoutMs) {}
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;
    ~SerialLine() override;

    // Opens `devicePath` (the current port's device; empty for none), sets the line up and raises DTR.
    // A device that cannot be opened leaves the line closed: transfers then fail like a port without a unit.
    void initLine(std::string_view devicePath);
    uint16_t sendByte(uint16_t value) override;
    uint16_t receiveByte() override;
    // Also opens the device again when it was lost or could not be opened before.
    void flushInput() override;
    // Drops DTR and RTS and closes the device.
    void releaseLine();
    void pause(int milliseconds) override;

    // Drops DTR and RTS on the open device and lifts its exclusive use; only async-signal-safe
    // calls, for the application's signal handlers.
    void releaseLineForSignal() const noexcept;

    bool isOpen() const { return fd_.load() >= 0; }
    const std::string& devicePath() const { return path_; }

private:
    bool open();
    void configure();
    void close();
    bool drainOutput();

    int receiveTimeoutMs_;
    std::string path_;
    std::atomic<int> fd_{-1};
    bool outputPending_ = false;
};
