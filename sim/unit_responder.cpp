/*
 * Plays the unit's side of one exchange at a time: a command byte comes in, an acknowledge goes
 * out, then data follows in one direction. serveOne resets the shared exchange state, runs the
 * command's method and returns end_, which tells the caller whether to serve on. The methods below
 * it return false to break off an exchange; that alone leaves end_ at done, so a timeout or a
 * missing acknowledge does not stop the unit. The faults asked for in the options are put in along
 * the way, and the log line grows as bytes pass.
 */
#include "sim/unit_responder.h"

#include <algorithm>
#include <cstdio>

UnitResponder::UnitResponder(PacedLink& link, const UnitOptions& options, UnitState& state,
                             std::function<void(const std::string&)> tell)
    : link_(link), options_(options), tell_(std::move(tell)), state_(state) {}

void UnitResponder::dropFaults() {
    // The values come from a fresh UnitOptions, so they follow its defaults. wrongByte can stay,
    // as it is not sent while wrongAt is none.
    UnitOptions plain;
    options_.silentAt = plain.silentAt;
    options_.wrongAt = plain.wrongAt;
    options_.lateMs = plain.lateMs;
    options_.stopAfter = plain.stopAfter;
    options_.hangupAfter = plain.hangupAfter;
    options_.extraBytes = plain.extraBytes;
}

void UnitResponder::note(const char* direction, int byte) {
    // Directions are compared as pointers, so bytes meant for one group must be noted with the
    // same literal. A read looks like "read rx .. | tx .. | tx .. ..", the acknowledge being
    // closed off by reply.
    if (direction != lastDirection_ || !groupOpen_) {
        if (lastDirection_) *log_ += " |";
        groupOpen_ = true;
        *log_ += ' ';
        *log_ += direction;
        lastDirection_ = direction;
    }
    char hex[4];
    std::snprintf(hex, sizeof hex, " %02X", byte & 0xFF);
    *log_ += hex;
}

void UnitResponder::tag(const char* text) {
    *log_ += " | ";
    *log_ += text;
    groupOpen_ = false;
}

bool UnitResponder::countData() {
    // Counts data bytes in either direction, but not commands, acknowledges or extra bytes. With
    // hangupAfter 3 the third byte is still taken or sent before the exchange ends.
    ++dataBytes_;
    if (dataBytes_ == options_.tellAt && tell_) tell_("at " + std::to_string(dataBytes_));
    if (options_.hangupAfter >= 0 && dataBytes_ >= options_.hangupAfter) {
        end_ = End::hungUp;
        return false;
    }
    return true;
}

// Sends the acknowledge due at `point`, or the fault asked for there; true when the exchange goes on.
bool UnitResponder::reply(AckPoint point) {
    // Widening to Nanos before multiplying matters: 3000 ms is 3000000000 ns, too much for a
    // 32-bit int.
    if (options_.lateMs > 0 && !link_.sleepUntil(monotonicNow() + Nanos(options_.lateMs) * 1000000)) {
        end_ = End::stopped;
        return false;
    }
    if (options_.silentAt == point) {
        tag("silent");
        return false;
    }
    uint8_t byte = options_.wrongAt == point ? options_.wrongByte : dcAck;
    if (!link_.writeByte(byte)) {
        end_ = link_.stopRequested() ? End::stopped : End::hungUp;
        return false;
    }
    ackSent_ = monotonicNow();
    note("tx", byte);
    groupOpen_ = false;  // the acknowledge stands apart from the data
    // Judged by the byte sent, so a wrongByte equal to dcAck lets the exchange go on.
    return byte == dcAck;
}

// Takes up to `count` data bytes; fewer when the program falls silent or the link ends.
int UnitResponder::receiveData(uint8_t* out, int count) {
    int received = 0;
    while (received < count) {
        // The deadline is renewed for each byte: it limits the silence between bytes, not the
        // length of the whole block.
        int c = link_.readByte(monotonicNow() + receiveTimeout);
        if (c == PacedLink::timedOut) {
            tag("gave up");
            break;
        }
        if (c < 0) {
            end_ = c == PacedLink::stopped ? End::stopped : End::hungUp;
            break;
        }
        // A byte handed over too soon after the acknowledge is logged but neither stored nor
        // counted. The arrival time is compared, not the present, because pacing can return an
        // early byte after the delay has passed.
        if (link_.lastArrival() < ackSent_ + listenDelay) {
            note("lost", c);
            continue;
        }
        note("rx", c);
        out[received++] = uint8_t(c);
        if (!countData()) break;
    }
    return received;
}

void UnitResponder::save() {
    if (!saveUnitState(options_.statePath, state_)) tag("state not saved");
}

void UnitResponder::beginExchange(std::string& log) {
    log_ = &log;
    log.clear();
    lastDirection_ = nullptr;
    groupOpen_ = false;
    dataBytes_ = 0;
    end_ = End::done;
}

const char* UnitResponder::commandName(int command) {
    switch (command) {
    case dcSetClock: return "clock";
    case dcWritePrograms: return "write";
    case dcReadPrograms: return "read";
    default: return "unknown";
    }
}

bool UnitResponder::takeClock() {
    if (!reply(AckPoint::first)) return false;
    // Received into a local record first, so a clock that breaks off leaves the stored one as it
    // was.
    std::array<uint8_t, clockRecordSize> clock;
    if (receiveData(clock.data(), clockRecordSize) != clockRecordSize) return false;
    state_.clock = clock;
    save();
    return reply(AckPoint::final);
}

bool UnitResponder::takePrograms() {
    if (!reply(AckPoint::first)) return false;
    // Each half is kept as soon as it is in, as a unit that stores while it listens.
    for (int block = 0; block < 2; ++block) {
        std::array<uint8_t, programBlockSize> bytes;
        if (receiveData(bytes.data(), programBlockSize) != programBlockSize) return false;
        // Block 0 goes to offset 0, block 1 to programBlockSize. If the second breaks off, the
        // table keeps the new first half and the old second half.
        std::copy(bytes.begin(), bytes.end(), state_.programs.begin() + block * programBlockSize);
        save();
        if (!reply(block == 0 ? AckPoint::middle : AckPoint::final)) return false;
    }
    return true;
}

bool UnitResponder::givePrograms() {
    if (!reply(AckPoint::first)) return false;
    // A stopAfter beyond the table is cut to tableBytes, so the loop cannot read past the stored
    // programs.
    int count = options_.stopAfter >= 0 ? std::min(options_.stopAfter, tableBytes) : tableBytes;
    int sent = 0;
    while (sent < count) {
        uint8_t byte = state_.programs[size_t(sent)];
        if (!link_.writeByte(byte)) {
            end_ = link_.stopRequested() ? End::stopped : End::hungUp;
            break;
        }
        note("tx", byte);
        ++sent;
        if (!countData()) break;
    }
    if (sent != tableBytes) {
        // With end_ still done, only stopAfter can have cut the data short; a hang-up gets its tag
        // in serveOne.
        if (end_ == End::done) tag("stopped");
        return false;
    }
    for (int i = 0; i < options_.extraBytes; ++i) {
        if (!link_.writeByte(dcAck)) break;
        note("extra", dcAck);
    }
    return true;
}

bool UnitResponder::runExchange(int command) {
    switch (command) {
    case dcSetClock: return takeClock();
    case dcWritePrograms: return takePrograms();
    case dcReadPrograms: return givePrograms();
    default: return false;
    }
}

UnitResponder::End UnitResponder::serveOne(std::string& log) {
    beginExchange(log);
    int command = link_.readByte(0);
    // On these two returns the log is still empty, which tells the caller that there was no
    // exchange to print.
    if (command == PacedLink::stopped) return End::stopped;
    if (command < 0) return End::hungUp;
    log = commandName(command);
    note("rx", command);
    if (options_.tellAt == 0 && tell_) tell_("at 0");
    // countData checks only after a byte has been counted, so a hang-up after 0 bytes has to be
    // caught here.
    if (options_.hangupAfter == 0) return End::hungUp;
    // Bytes left over from a broken exchange would otherwise be read as the next command.
    if (!runExchange(command)) link_.discardInput();
    if (end_ == End::hungUp) tag("hang up");
    if (options_.faultsOnce) dropFaults();
    return end_;
}
