#include "device/unit_rest.h"

#include <algorithm>

#include "device/unit_protocol.h"

namespace {

// The longest the line waits for quiet: a unit's rest after the whole table it may still be sending.
constexpr Nanos settleLimit = Nanos(UnitRest::restMs) * nanosPerMs + tableBytes * characterNanos + 500 * nanosPerMs;

}  // namespace

void UnitRest::taken(bool atRest) {
    atRest_ = atRest;
    sawInput_ = false;
}

void UnitRest::mayBeBusyUntil(Nanos until) {
    atRest_ = false;
    restUntil_ = std::max(restUntil_.load(), until);
}

// Discards what comes until the line has been quiet `quietFor` from `quietSince`, or, once a byte
// came (or `sawInput`), for the unit's rest after it; never before restUntil_, and never longer
// than the limit.
void UnitRest::await(Nanos quietSince, Nanos quietFor, bool sawInput) {
    Nanos start = monotonicNow(), limit = start + settleLimit, lastInput = sawInput ? start : 0;
    for (;;) {
        Nanos now = monotonicNow();
        Nanos until =
            std::max(restUntil_.load(), lastInput ? lastInput + Nanos(restMs) * nanosPerMs : quietSince + quietFor);
        if (now >= until || now >= limit) return;
        switch (listen_(std::min(until, limit))) {
        case Heard::nothing: break;
        case Heard::bytes: lastInput = monotonicNow(); break;
        case Heard::lost: return;
        }
    }
}

void UnitRest::start() {
    inExchange_ = true;
    bool saw = sawInput_;
    sawInput_ = false;
    Nanos now = monotonicNow();
    if (atRest_ && !saw && restUntil_ <= now) return;
    await(now, atRest_ ? 0 : Nanos(quietLineMs) * nanosPerMs, saw);
}

void UnitRest::end(bool complete, Nanos lineFreeAt) {
    inExchange_ = false;
    atRest_ = complete;
    if (complete) {
        // A unit that ended by sending several bytes in a row (a table) may send more than it
        // should: such bytes come back to back, and must not pass for the next acknowledge.
        if (receivedSinceSend_ > 1) await(lastInputAt_, 3 * characterNanos, false);
        return;
    }
    restUntil_ = std::max(restUntil_.load(), lineFreeAt + Nanos(restMs) * nanosPerMs);
}

void UnitRest::awaitBeforeRelease() {
    Nanos now = monotonicNow();
    if (restUntil_ > now) await(now, 0, false);
}

bool UnitRest::atRestForSignal() const noexcept { return !inExchange_ && restUntil_ <= monotonicNow(); }
