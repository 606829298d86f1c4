// Every fault the simulated unit can make, each case in a process of its own and all at once:
// the message shown, the table after a failed read, the longest wait for one byte and the CPU
// time spent in it, and the unit's own account of the exchange.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <ctime>

#include "device/serial_line.h"
#include "device/transfers.h"
#include "device/unit_protocol.h"
#include "programs/program_file.h"
#include "sim/unit_state.h"
#include "tests/device/unit_process.h"
#include "tests/support/recording_host.h"
#include "tests/support/test_files.h"
#include "ui/keys.h"

namespace {

constexpr double timeOutMs = 4000;  // 4000 passes of 1 ms
constexpr double slackMs = 300;     // scheduling, with every case running at once

double clockMs(clockid_t clock) {
    timespec ts;
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) * 1000 + double(ts.tv_nsec) / 1e6;
}

// The serial line with the length of every wait for a byte, and the CPU time spent in it.
class TimedLine : public UnitLine {
public:
    explicit TimedLine(UnitLine& line) : line_(line) {}
    void flushInput() override { line_.flushInput(); }
    bool sendByte(uint16_t value) override { return line_.sendByte(value); }
    void pause(int milliseconds) override { line_.pause(milliseconds); }
    void startExchange() override { line_.startExchange(); }
    void endExchange(bool complete) override { line_.endExchange(complete); }
    // Times the wrapped call with both clocks. The CPU figure belongs to the longest wait and is
    // replaced together with it; it is not a maximum of its own, so a shorter wait that used more
    // CPU goes unseen here and shows only in the total for the case.
    uint16_t receiveByte() override {
        double wall = clockMs(CLOCK_MONOTONIC), cpu = clockMs(CLOCK_PROCESS_CPUTIME_ID);
        uint16_t byte = line_.receiveByte();
        wall = clockMs(CLOCK_MONOTONIC) - wall;
        if (wall > longestWaitMs) {
            longestWaitMs = wall;
            longestWaitCpuMs = clockMs(CLOCK_PROCESS_CPUTIME_ID) - cpu;
        }
        return byte;
    }
    double longestWaitMs = 0, longestWaitCpuMs = 0;

private:
    // Not owned: the wrapped line must outlive this object, so runCase declares it first.
    UnitLine& line_;
};

enum class Transfer { clock, write, read };
// What the user is told. "done" is a success, which shows a message for clock and write but none
// for a read; "nothing" is a fault that passes without a message, as with a wrong final reply.
enum class Said { commError, sendFailed, nothing, done };
// As checked below, brief is under 1000 ms, late at least 3499 ms and timeOut at least 3999 ms;
// none may exceed 4300 ms.
enum class Wait { brief, late, timeOut };  // the longest wait for one byte

struct UnitFault {
    const char* name;
    Transfer transfer;
    std::vector<std::string> unitArgs;
    Said said;
    Wait wait;
    // An empty string matches whatever the unit logged.
    std::string logEnd;  // how the unit's line for the exchange ends
    // Left at -1 the count is not checked, while 0 is a real expectation: the unit must have sent
    // no data.
    int unitSent = -1;   // data bytes the unit sends in a read
};

const std::string ackGroup = " | tx 37";

// Delays are chosen around the 4000 ms limit: a reply after 3500 ms is still accepted, one after
// 4300 ms comes too late. The test pairs children with these entries by index, so it must go
// through them in this order.
const UnitFault unitFaults[] = {
    {"clock silent at first", Transfer::clock, {"--silent", "first"}, Said::commError, Wait::timeOut, "rx ED | silent"},
    {"clock silent at final", Transfer::clock, {"--silent", "final"}, Said::sendFailed, Wait::timeOut, " | silent"},
    {"clock wrong at first", Transfer::clock, {"--wrong", "first"}, Said::commError, Wait::brief, "rx ED | tx 38"},
    {"clock wrong at final", Transfer::clock, {"--wrong", "final"}, Said::nothing, Wait::brief, " | tx 38"},
    {"clock late past the time-out",
     Transfer::clock,
     {"--late", "4300"},
     Said::commError,
     Wait::timeOut,
     "rx ED | tx 37 | gave up"},
    {"clock late within the time-out", Transfer::clock, {"--late", "3500"}, Said::done, Wait::late, ackGroup},

    {"write silent at first", Transfer::write, {"--silent", "first"}, Said::commError, Wait::timeOut, "rx EF | silent"},
    {"write silent at middle", Transfer::write, {"--silent", "middle"}, Said::commError, Wait::timeOut, " | silent"},
    {"write silent at final", Transfer::write, {"--silent", "final"}, Said::sendFailed, Wait::timeOut, " | silent"},
    {"write wrong at first",
     Transfer::write,
     {"--wrong", "first", "--wrong-byte", "FF"},
     Said::commError,
     Wait::brief,
     "rx EF | tx FF"},
    {"write wrong at middle",
     Transfer::write,
     {"--wrong", "middle", "--wrong-byte", "00"},
     Said::commError,
     Wait::brief,
     " | tx 00"},
    {"write wrong at final",
     Transfer::write,
     {"--wrong", "final", "--wrong-byte", "36"},
     Said::nothing,
     Wait::brief,
     " | tx 36"},
    {"write late past the time-out",
     Transfer::write,
     {"--late", "4300"},
     Said::commError,
     Wait::timeOut,
     "rx EF | tx 37 | gave up"},
    {"write late within the time-out, at all three",
     Transfer::write,
     {"--late", "3500"},
     Said::done,
     Wait::late,
     ackGroup},
    {"write hung up in the first half",
     Transfer::write,
     {"--hangup-after", "100"},
     Said::commError,
     Wait::brief,
     " | hang up"},
    {"write hung up in the second half",
     Transfer::write,
     {"--hangup-after", "300"},
     Said::sendFailed,
     Wait::brief,
     " | hang up"},

    {"read silent at first", Transfer::read, {"--silent", "first"}, Said::commError, Wait::timeOut, "rx EE | silent"},
    {"read wrong at first", Transfer::read, {"--wrong", "first"}, Said::commError, Wait::brief, "rx EE | tx 38"},
    {"read late past the time-out", Transfer::read, {"--late", "4300"}, Said::commError, Wait::timeOut, ""},
    {"read late within the time-out", Transfer::read, {"--late", "3500"}, Said::done, Wait::late, "", 500},
    {"read stops after 0", Transfer::read, {"--stop-after", "0"}, Said::commError, Wait::timeOut, " | stopped", 0},
    {"read stops after 1", Transfer::read, {"--stop-after", "1"}, Said::commError, Wait::timeOut, " | stopped", 1},
    {"read stops after 250",
     Transfer::read,
     {"--stop-after", "250"},
     Said::commError,
     Wait::timeOut,
     " | stopped",
     250},
    {"read stops after 499",
     Transfer::read,
     {"--stop-after", "499"},
     Said::commError,
     Wait::timeOut,
     " | stopped",
     499},
    {"read hung up in the middle",
     Transfer::read,
     {"--hangup-after", "250"},
     Said::commError,
     Wait::brief,
     " | hang up",
     250},
};

// The unit's programs: every byte distinct from the defaults the reading table starts with.
std::string unitStateFile() {
    std::string s = "clock 01 01 00 00 00\n";
    for (int i = 0; i < programCount; ++i) {
        s += "program";
        for (int k = 0; k < unitRecordSize; ++k) {
            char hex[4];
            // The mask keeps each value at two hex digits, so a space, the digits and the
            // terminator fill the four chars exactly. Record 0 starts 01 04 07, record 1 starts 08
            // 0B 0E, and a sum of 64 wraps to 00.
            std::snprintf(hex, sizeof hex, " %02X", (i * 7 + k * 3 + 1) & 0x3F);
            s += hex;
        }
        s += "\n";
    }
    return s;
}

// Goes from child to parent through a pipe as raw bytes, so it may hold only plain values and
// fixed arrays. A std::string or a pointer would refer to the child's memory and mean nothing in
// the parent.
struct CaseResult {
    bool started = false;
    bool readResult = false;
    int messageCount = 0;
    uint16_t options = 0;
    char text[160] = {};
    double longestWaitMs = 0, longestWaitCpuMs = 0, elapsedMs = 0, cpuMs = 0;
    bool tableUnchanged = false, tableIsTheUnits = false;
    // A full read logs 500 data bytes at three characters each, 1500 in all, which fits. A longer
    // line would lose its end, the part that logEnd is compared with.
    char unitLog[4096] = {};
};

// Joins the table's records in the unit's own form, so that it can be compared byte by byte with
// the unit's state.
std::string recordsOf(const ProgramTable& table) {
    std::string bytes;
    for (const SwitchProgram& p : table) {
        UnitRecord r = toUnitRecord(p);
        bytes.append(r.begin(), r.end());
    }
    return bytes;
}

// Runs one case against its own unit; what it saw goes into the result.
CaseResult runCase(const UnitFault& c) {
    CaseResult result;
    TempDir folder;
    writeFile(folder / "unit.state", unitStateFile());
    std::vector<std::string> args = {"--no-pacing", "--state", folder / "unit.state"};
    args.insert(args.end(), c.unitArgs.begin(), c.unitArgs.end());
    UnitProcess unit(args);
    SerialLine serial;
    serial.initLine(unit.device());
    // A line that did not open is only noted here; check() stops on it before looking at the other
    // values.
    result.started = serial.isOpen();
    TimedLine line(serial);
    RecordingHost host;
    ProgramTable table;
    setDefaults(table);
    // Taken in both forms, so that a change visible in only one of them still counts as a change.
    const std::string before = formatProgramFile(table) + recordsOf(table);

    // The clocks start after the unit and the line are set up, so the totals cover the transfer
    // alone.
    double wall = clockMs(CLOCK_MONOTONIC), cpu = clockMs(CLOCK_PROCESS_CPUTIME_ID);
    switch (c.transfer) {
    case Transfer::clock: sendDate(dateSnapshotOf(std::tm{}), line, host); break;
    case Transfer::write: sendPrograms(table, line, host); break;
    // Only a read sets readResult; the other transfers leave it false, and check() looks at it for
    // reads alone.
    case Transfer::read: result.readResult = readPrograms(table, line, host); break;
    }
    result.elapsedMs = clockMs(CLOCK_MONOTONIC) - wall;
    result.cpuMs = clockMs(CLOCK_PROCESS_CPUTIME_ID) - cpu;
    result.longestWaitMs = line.longestWaitMs;
    result.longestWaitCpuMs = line.longestWaitCpuMs;
    result.messageCount = int(host.messages.size());
    // Only the first message is kept. A second one still shows, because messageCount is expected
    // to be 1 or 0.
    if (!host.messages.empty()) {
        result.options = host.messages[0].options;
        std::snprintf(result.text, sizeof result.text, "%s", host.messages[0].text.c_str());
    }
    result.tableUnchanged = formatProgramFile(table) + recordsOf(table) == before;
    UnitState unitState;
    loadUnitState(folder / "unit.state", unitState);
    result.tableIsTheUnits = recordsOf(table) == std::string(unitState.programs.begin(), unitState.programs.end());
    serial.releaseLine();
    // The unit gives up on an exchange the program abandoned only after its own time-out.
    std::snprintf(result.unitLog, sizeof result.unitLog, "%s", unit.nextLine(12000).c_str());
    return result;
}

// The data bytes of a read as the unit logged them: the hex bytes after its acknowledge.
int dataBytesLogged(const std::string& log) {
    // Looks for the acknowledge followed by another group sent by the unit. In "rx EE | tx 37 | tx
    // 00 0A | stopped", from lies just after the second "tx" and to at the next bar; the six
    // characters " 00 0A" between them make 2 bytes. Without a data group the result is 0.
    size_t at = log.find(ackGroup + " | tx");
    if (at == std::string::npos) return 0;
    size_t from = at + ackGroup.size() + 5, to = log.find(" |", from);
    // When the data group ends the line, find gives npos and the log's length takes its place.
    return int((std::min(to, log.size()) - from) / 3);
}

void check(const UnitFault& c, const CaseResult& r) {
    SCOPED_TRACE(c.name);
    // A failed ASSERT leaves only this function, so the remaining cases are still checked.
    ASSERT_TRUE(r.started);
    switch (c.said) {
    case Said::commError:
        EXPECT_EQ(r.messageCount, 1);
        EXPECT_EQ(std::string(r.text), commErrorText);
        EXPECT_EQ(r.options, 0x400);
        break;
    case Said::sendFailed:
        EXPECT_EQ(r.messageCount, 1);
        EXPECT_EQ(std::string(r.text), sendFailedText);
        EXPECT_EQ(r.options, 0x400);
        break;
    case Said::nothing: EXPECT_EQ(r.messageCount, 0) << r.text; break;
    case Said::done:
        if (c.transfer == Transfer::read) {
            EXPECT_EQ(r.messageCount, 0) << r.text;
        } else {
            EXPECT_EQ(r.messageCount, 1);
            EXPECT_EQ(std::string(r.text), c.transfer == Transfer::clock ? dateSentText : programsSentText);
            EXPECT_EQ(r.options, 0x403);
        }
        break;
    }
    if (c.transfer == Transfer::read) {
        // A read is all or nothing: on success the table equals the unit's and so differs from the
        // defaults, and after a fault it must be exactly as it was, even when 499 of the 500 bytes
        // had arrived.
        bool ok = c.said == Said::done;
        EXPECT_EQ(r.readResult, ok);
        EXPECT_EQ(r.tableUnchanged, !ok);
        EXPECT_EQ(r.tableIsTheUnits, ok);
    }

    // Holds for each case, whatever its expected wait.
    EXPECT_LE(r.longestWaitMs, timeOutMs + slackMs) << "a byte was awaited longer than the time-out";
    switch (c.wait) {
    case Wait::timeOut: EXPECT_GE(r.longestWaitMs, timeOutMs - 1) << "the time-out ended early"; break;
    case Wait::late: EXPECT_GE(r.longestWaitMs, 3500 - 1); break;
    case Wait::brief: EXPECT_LT(r.longestWaitMs, 1000); break;
    }
    // Waiting is sleeping: a few milliseconds of CPU at most, however long the wait.
    EXPECT_LT(r.longestWaitCpuMs, 20) << "over a wait of " << r.longestWaitMs << " ms";
    EXPECT_LT(r.cpuMs, 100) << "over " << r.elapsedMs << " ms";

    std::string log = r.unitLog;
    // The min keeps the start from going below zero when the log is shorter than the expected end;
    // the whole log is then compared, and the check fails.
    EXPECT_EQ(log.substr(log.size() - std::min(log.size(), c.logEnd.size())), c.logEnd) << log;
    if (c.unitSent >= 0) {
        EXPECT_EQ(dataBytesLogged(log), c.unitSent) << log;
    }
}

// All children are started before the first result is read, so the waits of several seconds
// overlap and do not add up. A process for each case also keeps the CPU figures apart, as that
// clock counts the whole process.
TEST(UnitFaults, EachFaultGivesItsMessageWithinTheTimeOutAndWithoutBusyWaiting) {
    struct Child {
        pid_t pid;
        int out;
    };
    std::vector<Child> children;
    for (const UnitFault& c : unitFaults) {
        int p[2];
        ASSERT_EQ(pipe(p), 0);
        pid_t pid = fork();
        if (pid == 0) {
            close(p[0]);
            CaseResult r = runCase(c);
            const char* bytes = reinterpret_cast<const char*>(&r);
            // A pipe may take fewer bytes than offered, so the rest is sent in further turns. On
            // an error the child gives up, and the parent notices the short result.
            for (size_t done = 0; done < sizeof r;) {
                ssize_t n = write(p[1], bytes + done, sizeof r - done);
                if (n <= 0) break;
                done += size_t(n);
            }
            // Ends the child at once, without returning into the test loop or running the exit
            // handlers inherited from the parent. The locals of runCase are already destroyed by
            // then.
            _exit(0);
        }
        // The parent must drop its write end: otherwise read() would never see the end of the data
        // from a child that died early, and children forked later would inherit that end as well.
        close(p[1]);
        children.push_back({pid, p[0]});
    }
    // Results are collected in the order of starting. A child that ends sooner loses nothing by
    // waiting, since its measurements are complete before it writes.
    for (size_t i = 0; i < children.size(); ++i) {
        CaseResult r;
        char* bytes = reinterpret_cast<char*>(&r);
        size_t done = 0;
        while (done < sizeof r) {
            ssize_t n = read(children[i].out, bytes + done, sizeof r - done);
            // Zero means the child has closed its end, which before the full size is reached means
            // that it broke off.
            if (n <= 0) break;
            done += size_t(n);
        }
        close(children[i].out);
        // The exit status is not needed, as a child that failed shows by its short result; the
        // call only keeps it from staying a zombie.
        waitpid(children[i].pid, nullptr, 0);
        if (done != sizeof r) {
            ADD_FAILURE() << unitFaults[i].name << ": the case did not finish";
            continue;
        }
        check(unitFaults[i], r);
    }
}

}  // namespace
