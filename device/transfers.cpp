#include "device/transfers.h"

#include <array>
#include <cstdio>
#include <span>
#include <string>

#include "conventions/report.h"
#include "device/unit_line.h"
#include "device/unit_protocol.h"
#include "text/utf8.h"

namespace {

// "DEVICE: reason" in one line of the message box: a long device is shortened from its start, so
// that its own name and the reason always show.
std::string failureLine(const std::string& failure) {
    size_t colon = failure.rfind(": ");
    if (colon == std::string::npos) return keepEnd(failure, messageLineWidth);
    std::string reason = failure.substr(colon);
    size_t room = size_t(messageLineWidth) - std::min(fromUtf8(reason).size(), size_t(messageLineWidth) - 4);
    return keepEnd(failure.substr(0, colon), room) + reason;
}

// An exchange starts on a line whose device is open; otherwise it ends before its first byte, with
// the device and the reason under the communication-error text.
bool lineReady(UnitLine& line, Reporter& reporter) {
    line.flushInput();
    std::string failure = line.openFailure();
    if (failure.empty()) return true;
    reporter.report(messageWarning, commErrorNaming(failure));
    return false;
}

// The communication-error text for an exchange that failed, with the line's cause when it has one.
std::string commErrorOf(const UnitLine& line) {
    std::string cause = line.lostCause();
    return cause.empty() ? std::string(commErrorText) : commErrorNaming(cause);
}

// From the command byte on: the line is told when the exchange is over, before its outcome is
// reported, and whether it completed; one left on any other way is broken off.
class Exchange {
public:
    explicit Exchange(UnitLine& line) : line_(line) { line_.startExchange(); }
    ~Exchange() { end(false); }
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;
    bool end(bool complete) {
        if (open_) line_.endExchange(complete);
        open_ = false;
        return complete;
    }

private:
    UnitLine& line_;
    bool open_ = true;
};

// Back to back; false at the first byte that could not be sent.
bool sendBytes(UnitLine& line, std::span<const uint8_t> bytes) {
    for (uint8_t b : bytes)
        if (!line.sendByte(b)) return false;
    return true;
}

// The reply to what was sent. After a byte that could not be sent none is awaited: the exchange
// ends at once, as it would have ended when that reply did not come.
uint16_t replyTo(bool sent, UnitLine& line) { return sent ? line.receiveByte() : rxTimeout; }

// The last reply of a write: acknowledged, timed out, or (any other byte) no word at all.
bool reportFinalReply(uint16_t reply, Exchange& exchange, const char* successText, Reporter& reporter) {
    exchange.end(reply == dcAck);
    if (reply == dcAck) reporter.report(messageConfirmation, successText);
    else if (reply == rxTimeout) reporter.report(messageWarning, sendFailedText);
    return reply == dcAck;
}

}  // namespace

std::string commErrorNaming(const std::string& failure) {
    return std::string(commErrorText) + "\n\x03" + failureLine(failure);
}

DateSnapshot dateSnapshotOf(const std::tm& local) {
    DateSnapshot s;
    s.year = int16_t(local.tm_year + 1900);
    s.month = int16_t(local.tm_mon + 1);
    s.day = int16_t(local.tm_mday);
    s.weekday = int16_t(local.tm_wday == 0 ? 6 : local.tm_wday - 1);
    s.hour = int16_t(local.tm_hour);
    s.minute = int16_t(local.tm_min);
    std::snprintf(s.dateText, sizeof s.dateText, "%04u.%02u.%02u", unsigned(s.year) % 10000u, unsigned(s.month) % 100u,
                  unsigned(s.day) % 100u);
    std::snprintf(s.hourText, sizeof s.hourText, "%02u", unsigned(s.hour) % 100u);
    std::snprintf(s.minuteText, sizeof s.minuteText, "%02u", unsigned(s.minute) % 100u);
    return s;
}

void takeDateSnapshot(DateSnapshot& snapshot) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    snapshot = dateSnapshotOf(local);
}

bool sendDate(const DateSnapshot& snapshot, UnitLine& line, Reporter& reporter) {
    if (!lineReady(line, reporter)) return false;
    Exchange exchange(line);
    if (replyTo(line.sendByte(dcSetClock), line) != dcAck) {
        exchange.end(false);
        reporter.report(messageWarning, commErrorOf(line));
        return false;
    }
    line.pause(ackPauseMs);
    const uint8_t record[clockRecordSize] = {uint8_t(snapshot.month), uint8_t(snapshot.day), uint8_t(snapshot.weekday),
                                             uint8_t(snapshot.hour), uint8_t(snapshot.minute)};
    return reportFinalReply(replyTo(sendBytes(line, record), line), exchange, dateSentText, reporter);
}

bool sendPrograms(const ProgramTable& table, UnitLine& line, Reporter& reporter) {
    std::array<uint8_t, tableBytes> bytes;
    for (int i = 0; i < programCount; ++i) {
        UnitRecord r = toUnitRecord(table[size_t(i)]);
        std::copy(r.begin(), r.end(), bytes.begin() + i * unitRecordSize);
    }
    if (!lineReady(line, reporter)) return false;
    Exchange exchange(line);
    bool sent = line.sendByte(dcWritePrograms);
    for (int block = 0; block < 2; ++block) {
        if (replyTo(sent, line) != dcAck) {
            exchange.end(false);
            reporter.report(messageWarning, commErrorOf(line));
            return false;
        }
        line.pause(ackPauseMs);
        sent = sendBytes(line, std::span(bytes).subspan(size_t(block * programBlockSize), programBlockSize));
    }
    return reportFinalReply(replyTo(sent, line), exchange, programsSentText, reporter);
}

bool readPrograms(ProgramTable& table, UnitLine& line, Reporter& reporter) {
    if (!lineReady(line, reporter)) return false;
    Exchange exchange(line);
    // The table is touched only once every byte is in: a broken-off read changes nothing.
    std::array<uint16_t, tableBytes> received;
    bool complete = replyTo(line.sendByte(dcReadPrograms), line) == dcAck;
    for (int i = 0; complete && i < tableBytes; ++i) {
        received[size_t(i)] = line.receiveByte();
        complete = received[size_t(i)] != rxTimeout;
    }
    if (!exchange.end(complete)) {
        reporter.report(messageWarning, commErrorOf(line));
        return false;
    }
    for (int i = 0; i < programCount; ++i) {
        UnitRecord r;
        for (int k = 0; k < unitRecordSize; ++k) r[size_t(k)] = uint8_t(received[size_t(i * unitRecordSize + k)]);
        setNumbers(table[size_t(i)], r);
    }
    for (SwitchProgram& p : table) {
        formatTexts(p);
        applyPulseRule(p);
    }
    return true;
}
