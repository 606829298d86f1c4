#pragma once
// The switch unit's side of the protocol, with the faults it can be told to make.
#include <functional>
#include <string>

#include "sim/paced_link.h"
#include "sim/unit_options.h"
#include "sim/unit_state.h"

class UnitResponder {
public:
    // Silence from the program within an exchange for this long makes the unit give up on it.
    static constexpr Nanos receiveTimeout = 4000LL * 1000000;
    // Bytes that come sooner than this after an acknowledge are lost: the unit is not listening yet.
    static constexpr Nanos listenDelay = 90LL * 1000000;

    // `tell` is given the "at N" lines of --tell-at as they happen.
    UnitResponder(PacedLink& link, const UnitOptions& options, UnitState& state,
                  std::function<void(const std::string&)> tell = {});

    enum class End { done, hungUp, stopped };
    // Waits for a command byte and runs its exchange; `log` gets the exchange's bytes in hex.
    End serveOne(std::string& log);

private:
    // Each a part of serveOne: a fresh log and count, the command's name in the log, the exchange
    // of the command (false when it was not complete), and the three exchanges themselves.
    void beginExchange(std::string& log);
    static const char* commandName(int command);
    bool runExchange(int command);
    bool takeClock();
    bool takePrograms();
    bool givePrograms();

    bool reply(AckPoint point);
    int receiveData(uint8_t* out, int count);
    bool countData();
    void save();
    void tag(const char* text);
    void note(const char* direction, int byte);

    void dropFaults();

    PacedLink& link_;
    UnitOptions options_;  // a copy: --once clears the faults after the first exchange
    std::function<void(const std::string&)> tell_;
    UnitState& state_;
    std::string* log_ = nullptr;
    const char* lastDirection_ = nullptr;
    bool groupOpen_ = false;
    Nanos ackSent_ = 0;
    int dataBytes_ = 0;
    End end_ = End::done;
};
