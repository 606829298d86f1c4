#pragma once
// The serial line to the switch unit on a host serial device: 2400 baud 8N1, raw, no flow control.
#include <termios.h>
#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "device/deadline.h"
#include "device/line_open.h"
#include "device/unit_line.h"
#include "device/unit_rest.h"
#include "device/uucp_lock.h"

// Where the host keeps what the line consults; tests give folders of their own.
struct HostPaths {
    std::string charDeviceRoot = "/sys/dev/char";  // the kernel's list of character devices' hardware
    std::string lockDir = "/run/lock";             // the lock files of serial devices
};

class SerialLine : public UnitLine {
public:
    static constexpr int defaultReceiveTimeoutMs = 4000;
    static constexpr int sendTimeoutMs = 500;  // a character takes about 4.2 ms
    static constexpr int unitRestMs = UnitRest::restMs;
    static constexpr int quietLineMs = UnitRest::quietLineMs;
    static_assert(unitRestMs > defaultReceiveTimeoutMs, "the unit's rest is its time-out and a margin");

    // The program waits defaultReceiveTimeoutMs for each byte; tests may wait less.
    explicit SerialLine(int receiveTimeoutMs = defaultReceiveTimeoutMs, HostPaths host = {});
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;
    // Lets the device go, as releaseLine does.
    ~SerialLine() override;

    // Opens `devicePath` (the current port's device; empty for none), keeps its settings, sets the
    // line up and raises DTR. A device that cannot be opened or set up is not used: the line stays
    // closed with the reason, and each exchange then ends at once with a message that names it. A
    // terminal in use (this program's own, /dev/tty, a session's) is not taken, nor a device that
    // another program holds (its lock file, flock); while the line holds the device it keeps a
    // lock file of its own where the lock folder takes one.
    LineOpen initLine(std::string_view devicePath);
    // Drops the byte when the transmitter has not taken it within sendTimeoutMs.
    bool sendByte(uint16_t value) override;
    uint16_t receiveByte() override;
    // Opens the device again when another program held it before, or when it was lost or could not
    // be opened and it is a serial port with hardware behind it (an adapter plugged in again): the
    // number of a pseudo-terminal that went away is soon another program's terminal. That one is
    // opened again by initLine alone.
    void flushInput() override;
    // Before the command byte. Where the unit may still be inside an earlier exchange (this line's
    // last one broke off, a note or a lock file tells of a program that ended in one, bytes were
    // waiting), what comes is discarded until the line has been quiet long enough for the unit to
    // have given that exchange up: at most unitRestMs and a table's time. Where the line's last user
    // is unknown (no lock of ours), it first listens quietLineMs. A line at rest goes on at once.
    void startExchange() override;
    // A broken-off exchange is noted beside the locks for the next program; a complete one that
    // ended with a table listens three character times for bytes the unit should not have sent.
    void endExchange(bool complete) override;
    std::string openFailure() const override;
    // Waits, discarding what comes, until a unit left inside an exchange has given it up; drops DTR
    // and RTS, gives the device back the settings it had when it was opened and closes it.
    void releaseLine();
    void pause(int milliseconds) override;

    // Gives the device back as releaseLine does, but at once and with only async-signal-safe calls,
    // for a program that a signal ends. When the unit may be inside an exchange, the lock file is
    // left: the next program to take the device then gives the unit its time first.
    void releaseLineForSignal() const noexcept;

    // `bytesLeft` is told, as they leave the line, how many of the bytes sent from now on have
    // left it: not those still queued, nor more than the line's 2400 baud can have carried.
    void watchOutput(std::function<void(int)> bytesLeft);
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
    void giveBack(int fd) const noexcept;
    void close(bool restore);
    void lose();
    UnitRest::Heard listen(Nanos deadline);
    int discardInput(int fd);
    void restAfterStaleLock(int fd);
    enum class Drain { done, stalled, lost };
    Drain drainOutput();
    int bytesLeft(int fd) const;
    void reportBytesLeft(int fd);
    void dropQueued(int fd);

    int receiveTimeoutMs_;
    HostPaths host_;
    std::string path_;
    std::atomic<int> fd_{-1};
    termios saved_{};
    bool haveSaved_ = false;
    UucpLock lock_;
    bool outputPending_ = false;
    LineOpen lastOpen_ = LineOpen::noPort;
    UnitRest rest_;

    // Bytes sent since watchOutput, those known to have left, and when the last would be through
    // at 2400 baud.
    std::function<void(int)> watcher_;
    int written_ = 0, left_ = 0;
    Nanos lineFreeAt_ = 0;
    std::function<void()> interrupted_;
};
