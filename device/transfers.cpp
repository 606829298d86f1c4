#include "device/transfers.h"

#include <array>
#include <cstdio>

#include "conventions/report.h"
#include "device/unit_line.h"
#include "device/unit_protocol.h"

namespace {

bool acknowledged(UnitLine& line) { return line.receiveByte() == dcAck; }

void sendBytes(UnitLine& line, const uint8_t* bytes, int count) {
    for (int i = 0; i < count; ++i) line.sendByte(bytes[i]);
}

// The last reply of a write: acknowledged, timed out, or (any other byte) no word at all.
void reportFinalReply(uint16_t reply, const char* successText, Reporter& reporter) {
    if (reply == dcAck) reporter.report(messageConfirmation, successText);
    else if (reply == rxTimeout) reporter.report(messageWarning, sendFailedText);
}

}  // namespace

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

void sendDate(const DateSnapshot& snapshot, UnitLine& line, Reporter& reporter) {
    line.flushInput();
    line.sendByte(dcSetClock);
    if (!acknowledged(line)) {
        reporter.report(messageWarning, commErrorText);
        return;
    }
    line.pause(ackPauseMs);
    for (int16_t v : {snapshot.month, snapshot.day, snapshot.weekday, snapshot.hour, snapshot.minute})
        line.sendByte(uint16_t(v));
    reportFinalReply(line.receiveByte(), dateSentText, reporter);
}

void sendPrograms(const ProgramTable& table, UnitLine& line, Reporter& reporter) {
    std::array<uint8_t, tableBytes> bytes;
    for (int i = 0; i < programCount; ++i) {
        UnitRecord r = toUnitRecord(table[size_t(i)]);
        std::copy(r.begin(), r.end(), bytes.begin() + i * unitRecordSize);
    }
    line.flushInput();
    line.sendByte(dcWritePrograms);
    for (int block = 0; block < 2; ++block) {
        if (!acknowledged(line)) {
            reporter.report(messageWarning, commErrorText);
            return;
        }
        line.pause(ackPauseMs);
        sendBytes(line, bytes.data() + block * programBlockSize, programBlockSize);
    }
    reportFinalReply(line.receiveByte(), programsSentText, reporter);
}

bool readPrograms(ProgramTable& table, UnitLine& line, Reporter& reporter) {
    line.flushInput();
    line.sendByte(dcReadPrograms);
    // The table is touched only once every byte is in: a broken-off read changes nothing.
    std::array<uint16_t, tableBytes> received;
    bool complete = acknowledged(line);
    for (int i = 0; complete && i < tableBytes; ++i) {
        received[size_t(i)] = line.receiveByte();
        complete = received[size_t(i)] != rxTimeout;
    }
    if (!complete) {
        reporter.report(messageWarning, commErrorText);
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
