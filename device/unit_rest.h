#pragma once
// Whether the unit at the far end of a line may still be inside an earlier exchange, which would
// take the next command byte for one of its own, and the waits that let it give that exchange up.
// The serial and the network line keep one each; each listens to its line in its own way.
#include <atomic>
#include <functional>

#include "device/deadline.h"

class UnitRest {
public:
    // A unit left inside an exchange gives it up after its own receive time-out of silence, taken
    // here to be the program's (4 s), and a margin.
    static constexpr int restMs = 4000 + 500;
    // Without a lock of its own the program cannot know how the last user left the line: it first
    // listens this long (six character times) for a unit still sending.
    static constexpr int quietLineMs = 25;

    // What the line heard while it listened: nothing, bytes (discarded), or that it is gone.
    enum class Heard { nothing, bytes, lost };
    // Listens to the line until `deadline` and discards what came; returns at the first bytes.
    using Listen = std::function<Heard(Nanos deadline)>;

    explicit UnitRest(Listen listen) : listen_(std::move(listen)) {}

    // The line was taken: the unit is at rest only when its last user is known to have left it so.
    void taken(bool atRest);
    // The unit may be inside an exchange until `until`.
    void mayBeBusyUntil(Nanos until);
    // Another port: what was known of the last one's unit no longer holds.
    void forget() { restUntil_ = 0; }
    // Bytes were waiting when the input was discarded.
    void inputWaiting() { sawInput_ = true; }
    void sent() { receivedSinceSend_ = 0; }
    void received(Nanos at) {
        lastInputAt_ = at;
        ++receivedSinceSend_;
    }

    // Before the command byte: at once when the unit is at rest; otherwise what comes is discarded
    // until the line has been quiet long enough for the unit to have given its exchange up (at most
    // restMs and a table's time), or, where its last user is unknown, quietLineMs.
    void start();
    // A broken-off exchange makes the unit busy until restMs after the last byte sent has left the
    // line at `lineFreeAt`; a complete one that ended with a table listens three character times
    // for bytes the unit should not have sent.
    void end(bool complete, Nanos lineFreeAt);
    bool inExchange() const { return inExchange_; }
    // Before the line is let go where no note tells the next program: the unit is given its time.
    void awaitBeforeRelease();
    // The line is let go.
    void released() { inExchange_ = false; }
    // Whether the unit is known to be at rest, with only async-signal-safe calls.
    bool atRestForSignal() const noexcept;

private:
    void await(Nanos quietSince, Nanos quietFor, bool sawInput);

    Listen listen_;
    bool atRest_ = false;
    bool sawInput_ = false;
    // When the last byte came, and how many came since the last one sent.
    Nanos lastInputAt_ = 0;
    int receivedSinceSend_ = 0;
    std::atomic<bool> inExchange_{false};
    // The earliest moment a command byte may go when the unit may not be at rest.
    std::atomic<Nanos> restUntil_{0};
};
