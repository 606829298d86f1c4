#pragma once
// The unit's end of the line: bytes in and out at the pace of a 2400-baud line, or at once.
#include <csignal>
#include <cstdint>
#include <vector>

#include "device/deadline.h"
#include "device/unit_protocol.h"

class PacedLink {
public:
    static constexpr Nanos characterTime = characterNanos;

    // `fd` is the pseudo-terminal's master; `stopRequested` is set by the stop signals, which
    // `waitMask` lets through while the link waits.
    PacedLink(int fd, bool paced, const volatile sig_atomic_t& stopRequested, const sigset_t& waitMask);

    enum : int { timedOut = -1, hungUp = -2, stopped = -3 };

    // The next byte once its last bit is in, or one of the codes above; `deadline` 0 waits for ever.
    int readByte(Nanos deadline);
    // The real time the last byte read was handed over by the program.
    Nanos lastArrival() const { return lastArrival_; }
    // False when the link is gone or a stop was requested.
    bool writeByte(uint8_t byte);
    // Sleeps until `until`; false when a stop was requested.
    bool sleepUntil(Nanos until);
    bool stopRequested() const { return stop_ != 0; }
    // Forgets bytes taken from the line but not yet read, as a unit that gave up on an exchange.
    void discardInput() {
        pending_.clear();
        next_ = 0;
    }

private:
    int fd_;
    Nanos characterTime_;
    const volatile sig_atomic_t& stop_;
    sigset_t waitMask_;
    std::vector<uint8_t> pending_;
    size_t next_ = 0;
    Nanos arrival_ = 0;      // when the pending bytes came
    Nanos inComplete_ = 0;   // when the last byte taken in had fully arrived on the line
    Nanos outComplete_ = 0;  // when the last byte sent has fully left
    Nanos lastArrival_ = 0;
};
