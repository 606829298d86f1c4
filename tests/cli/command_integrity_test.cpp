// What reaches the unit is what the user meant: each case as a script writer found it, against the
// built program and the simulated unit. A port named by a file that cannot be read, program files
// short or broken or out of range, a unit that answers values it cannot hold, two reads into one
// name, the exchange after one that was cut short, the line's settings, a terminal in use, a port
// that another program holds, output that cannot be written, causes named for what they are.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <future>
#include <thread>

#include "device/unit_protocol.h"
#include "programs/program_file.h"
#include "tests/cli/command_run.h"
#include "tests/cli/command_unit.h"
#include "tests/device/fake_com_server.h"
#include "tests/device/pty.h"
#include "tests/device/unit_process.h"
#include "tests/support/broken_program_files.h"
#include "tests/support/cut_note.h"
#include "tests/support/test_files.h"

namespace {

using Clock = std::chrono::steady_clock;

long long msSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

const std::string commError = "zevlon7: Kommunikációs hiba ! Ellenörizze a csatlakoztatást ! (";

// The simulated unit's state file: its clock and its 50 records, `record` for program `number` (from
// 1) and the defaults of a table saved by the program for the others.
std::string unitState(int number = 0, const UnitRecord& record = {}) {
    ProgramTable table;
    setDefaults(table);
    std::string s = "clock 01 01 00 00 00\n";
    for (int i = 0; i < programCount; ++i) {
        UnitRecord r = i + 1 == number ? record : toUnitRecord(table[size_t(i)]);
        s += "program";
        for (uint8_t b : r) {
            char hex[4];
            std::snprintf(hex, sizeof hex, " %02X", b);
            s += hex;
        }
        s += "\n";
    }
    return s;
}

std::string lockOf(const std::string& device) { return "/run/lock/LCK.." + device.substr(device.rfind('/') + 1); }

// The note of an exchange cut short that the program keeps beside the locks.
std::string noteOf(const std::string& device) { return "/run/lock/zevlon7.." + device.substr(device.rfind('/') + 1); }

// Whether a program holds the flock of `device`, seen without taking it: /proc/locks.
bool portLocked(const std::string& device) {
    int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return true;
    bool locked = flock(fd, LOCK_EX | LOCK_NB) != 0;
    close(fd);
    return locked;
}

}  // namespace

// zevlon7.cfg names COM2 but cannot be read: every command used COM1, another unit, and said nothing.
TEST(WrongUnit, AConfigurationFileThatCannotBeReadIsAnErrorNotCom1) {
    Bench b;
    TempDir secondState;
    UnitProcess second({"--no-pacing", "--state", secondState / "state"});
    const std::string ports = b.unit.device() + ":" + second.device();
    struct Case {
        const char* name;
        std::string cause;
        bool unprivileged = false;
    };
    const Case cases[] = {
        {"a folder", "nem közönséges file"},
        {"a pipe", "nem közönséges file"},
        {"mode 000", "nincs jog", true},
    };
    ASSERT_EQ(chmod(b.dir.path().c_str(), 0777), 0);
    for (const std::string& d : {b.unit.device(), second.device()}) ASSERT_EQ(chmod(d.c_str(), 0666), 0);
    const std::string cfg = b.dir / "zevlon7.cfg";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(cfg);
        if (c.cause == "nincs jog") {
            writeFile(cfg, "Soros port: COM2");
            ASSERT_EQ(chmod(cfg.c_str(), 0), 0);
        } else if (std::string(c.name) == "a folder") {
            std::filesystem::create_directory(cfg);
        } else {
            ASSERT_EQ(mkfifo(cfg.c_str(), 0666), 0);
        }
        CommandRun r = b.run({"clock"}, {.ports = ports, .unprivileged = c.unprivileged});
        EXPECT_EQ(r.status, 4);
        EXPECT_EQ(r.err, "zevlon7: A ZEVLON7.CFG nem olvasható ! (zevlon7.cfg: " + c.cause + ")\n");
    }
    EXPECT_EQ(b.unit.nextLine(300), "") << "COM1 was set";
    EXPECT_EQ(second.nextLine(100), "");

    std::filesystem::remove_all(cfg);
    writeFile(cfg, "Soros port: COM2");
    EXPECT_EQ(b.run({"clock"}, {.ports = ports}).status, 0);
    EXPECT_EQ(second.nextLine(5000).rfind("clock rx ED | tx 37 | rx ", 0), 0u);
    EXPECT_EQ(b.unit.nextLine(100), "");
}

// Short, cut, an item missing or too many, values out of range: every command that takes a file
// refuses it with where and why, before the port is touched.
TEST(SoundFiles, EveryCommandThatTakesAFileRefusesABrokenOne) {
    Bench b;
    for (const brokenfiles::BrokenFile& f : brokenfiles::brokenFiles()) {
        writeFile(b.dir / "broken.dat", f.bytes);
        for (std::vector<std::string> args : {std::vector<std::string>{"send", "broken.dat"},
                                              {"check", "broken.dat"},
                                              {"list", "broken.dat"},
                                              {"list", "--csv", "broken.dat"}}) {
            SCOPED_TRACE(std::string(f.name) + ", " + args[0]);
            CommandRun r = b.run(args);
            EXPECT_EQ(r.status, 3);
            EXPECT_EQ(r.err, "zevlon7: Nem megfelelö file ! (broken.dat: " + f.fault + ")\n");
            EXPECT_EQ(r.out, "");
        }
    }
    EXPECT_EQ(b.unit.nextLine(300), "") << "a broken file reached the unit";

    for (const auto& [name, bytes] : brokenfiles::soundFiles()) {
        SCOPED_TRACE(name);
        writeFile(b.dir / "sound.dat", bytes);
        CommandRun r = b.run({"send", "sound.dat"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(b.unit.nextLine(5000).rfind("write rx EF | tx 37 |", 0), 0u);
    }
}

// A unit that answers values it cannot hold (all 0xFF, 99:99, day 9, a pulse of 0 or 60 s): read
// wrote ** items that load as 0, so that copying one unit to another changed program 1 and check then
// found the two the same. It is a wrong answer, and no file is written.
TEST(SoundAnswers, AValueTheUnitCannotHoldIsAWrongAnswer) {
    struct Case {
        const char* name;
        UnitRecord record;  // program 1: relays, on day, hour, minute, off day, hour, minute, pulse, type, count
        std::string fault;
    };
    UnitRecord allFF;
    allFF.fill(0xFF);
    const Case cases[] = {
        {"all 0xFF", allFF, "1. program: bekapcsolás óra 255, csak 0-23 lehet"},
        {"99:99", {1, 7, 99, 99, 7, 8, 0, 1, 1, 0}, "1. program: bekapcsolás óra 99, csak 0-23 lehet"},
        {"day 9", {1, 9, 6, 30, 7, 8, 0, 1, 1, 0}, "1. program: bekapcsolás nap 9, csak 0-7 lehet"},
        {"a pulse of 0", {4, 0, 7, 0, 0, 7, 0, 0, 1, 0}, "1. program: idözítés 0, csak 1-59 lehet"},
        {"a pulse of 60", {4, 0, 7, 0, 0, 7, 0, 60, 1, 0}, "1. program: idözítés 60, csak 1-59 lehet"},
        {"repeat count 7", {1, 7, 6, 30, 7, 8, 0, 1, 1, 7}, "1. program: ismétlés száma 7, csak 0-6 lehet"},
    };
    std::vector<std::future<void>> running;
    for (const Case& c : cases) {
        running.push_back(std::async(std::launch::async, [&c] {
            SCOPED_TRACE(c.name);
            Bench b({}, false, unitState(1, c.record));
            const std::string wrong = commError + b.unit.device() + ": hibás válasz: " + c.fault + ")\n";
            for (std::vector<std::string> args :
                 {std::vector<std::string>{"read", "copy.dat"}, {"list", "--unit"}, {"check", "garden.dat"}}) {
                CommandRun r = b.run(args);
                EXPECT_EQ(r.status, 5) << args[0];
                EXPECT_EQ(r.err, wrong) << args[0];
                EXPECT_EQ(r.out, "") << args[0];
            }
            EXPECT_FALSE(std::filesystem::exists(b.dir / "copy.dat"));
        }));
    }
    for (auto& r : running) r.get();

    // A fresh unit holds zeros: a pulse of 0 on a program that is no pulse program is in range.
    Bench fresh({}, false, unitState(1, UnitRecord{}));
    CommandRun read = fresh.run({"read", "copy.dat"});
    EXPECT_EQ(read.status, 0) << read.err;
}

// Two reads into one name at once both ended 0, and one unit's table was lost; a file made while the
// unit was being read was replaced. Without --force the name is taken only where it is still free.
TEST(NoReplacing, AReadNeverReplacesAFileWithoutForce) {
    Bench first({}, true), second({}, true);
    ASSERT_EQ(first.run({"send", "garden.dat"}).status, 0);
    first.unit.nextLine(5000);
    TempDir shared;
    auto a = first.start({"read", shared / "same.dat"});
    auto b = second.start({"read", shared / "same.dat"});
    CommandRun ra = finishZevlon7(a), rb = finishZevlon7(b);
    EXPECT_EQ((ra.status == 0) + (rb.status == 0), 1) << ra.err << rb.err;
    CommandRun& lost = ra.status == 0 ? rb : ra;
    EXPECT_EQ(lost.status, 3);
    EXPECT_EQ(lost.err, "zevlon7: Mentés hiba ! (" + (shared / "same.dat") + ": már létezik; a --force felülírja)\n");
    // The file holds the table of the read that won: the garden's of the first unit, a fresh
    // unit's zeros of the second.
    ProgramTable saved, garden;
    setDefaults(saved);
    setDefaults(garden);
    ASSERT_EQ(readProgramFile(shared / "same.dat", saved), ProgramFileRead::loaded);
    ASSERT_EQ(readProgramFile(first.dir / "garden.dat", garden), ProgramFileRead::loaded);
    for (int i = 0; i < programCount; ++i) {
        UnitRecord expected = ra.status == 0 ? toUnitRecord(garden[size_t(i)]) : UnitRecord{};
        EXPECT_EQ(toUnitRecord(saved[size_t(i)]), expected) << "program " << i + 1;
    }
    EXPECT_EQ(shared.entries(), std::vector<std::string>{"same.dat"});

    // A file made while the unit is being read is kept.
    Bench slow({"--tell-at", "100"}, true);
    auto reading = slow.start({"read", "late.dat"});
    ASSERT_EQ(slow.unit.nextLine(5000), "at 100");
    writeFile(slow.dir / "late.dat", "mine");
    CommandRun late = finishZevlon7(reading);
    EXPECT_EQ(late.status, 3);
    EXPECT_EQ(late.err, "zevlon7: Mentés hiba ! (late.dat: már létezik; a --force felülírja)\n");
    EXPECT_EQ(readFile(slow.dir / "late.dat"), "mine");
    EXPECT_EQ(slow.dir.entries(), (std::vector<std::string>{"garden.dat", "late.dat"}));
}

namespace {

struct Interruption {
    const char* name;
    std::vector<std::string> args;
    int signal;  // 0: not killed; the unit's own fault or stop breaks the exchange
    int at;      // the data byte of the exchange at which it is broken
    std::vector<std::string> unitArgs = {};
    bool unitStops = false;  // the unit is stopped there and continued once the command has ended
};

}  // namespace

// After a command killed in the middle of an exchange, a failed exchange or a unit stopped and
// continued, the next one to three commands failed: their command byte met the old exchange's bytes.
// Now the next command succeeds at its first try, within the unit's rest and its own time.
TEST(CleanStart, TheCommandAfterAnExchangeCutShortSucceedsAtItsFirstTry) {
    const Interruption cases[] = {
        {"send killed after its command byte", {"send", "garden.dat"}, SIGTERM, 0},
        {"send killed in its first half", {"send", "garden.dat"}, SIGINT, 100},
        {"send killed at the middle acknowledge", {"send", "garden.dat"}, SIGHUP, 250},
        {"send killed in its second half", {"send", "garden.dat"}, SIGKILL, 400},
        // The unit answers a second late here, so that the kill comes while the command waits.
        {"send killed before the last acknowledge", {"send", "garden.dat"}, SIGTERM, 499, {"--once", "--late", "1000"}},
        {"read killed after its command byte", {"read", "x.dat"}, SIGINT, 0},
        {"read killed in the table", {"read", "x.dat"}, SIGTERM, 200},
        {"list --unit killed near the end", {"list", "--unit"}, SIGKILL, 420},
        {"clock killed in its record", {"clock"}, SIGTERM, 2, {"--once", "--late", "1000"}},
        {"check killed in the table", {"check", "garden.dat"}, SIGHUP, 300},
        {"a write the unit broke off", {"send", "garden.dat"}, 0, 250, {"--once", "--wrong", "middle"}},
        {"a unit stopped in a read and continued", {"read", "x.dat"}, 0, 100, {}, true},
    };
    std::vector<std::future<void>> running;
    std::string skipped;
    for (const Interruption& c : cases) {
        // A killed program leaves only its lock file to tell of the cut.
        if (c.signal == SIGKILL && !lockFolderWritable()) {
            skipped += std::string(skipped.empty() ? "" : ", ") + c.name;
            continue;
        }
        running.push_back(std::async(std::launch::async, [&c] {
            SCOPED_TRACE(c.name);
            std::vector<std::string> unitArgs = c.unitArgs;
            unitArgs.insert(unitArgs.end(), {"--tell-at", std::to_string(c.at)});
            Bench b(unitArgs, true);
            StartedCommand cut = b.start(c.args);
            // Up to 500 bytes at 2400 baud from twelve units at once: a loaded machine slows their pace.
            std::string at, before;
            for (std::string line; at.empty() && !(line = b.unit.nextLine(15000)).empty();)
                (line.rfind("at ", 0) == 0 ? at : before) += line;
            if (at != "at " + std::to_string(c.at)) {
                kill(cut.pid, SIGKILL);
                CommandRun lost = finishZevlon7(cut);
                FAIL() << "the unit never came to byte " << c.at << "; it said: " << before << "; the command ended "
                       << lost.status << ": " << lost.err;
            }
            if (c.signal) kill(cut.pid, c.signal);
            if (c.unitStops) b.unit.signal(SIGSTOP);
            CommandRun broken = finishZevlon7(cut);
            EXPECT_NE(broken.status, 0);
            if (c.signal) {
                EXPECT_EQ(broken.status, 128 + c.signal);
            }
            if (c.unitStops) b.unit.signal(SIGCONT);

            auto start = Clock::now();
            CommandRun next = b.run({"read", "next.dat"});
            long long ms = msSince(start);
            EXPECT_EQ(next.status, 0) << next.err;
            EXPECT_EQ(next.err, "");
            // The unit's rest, the rest of a table it may still be sending, and the read itself.
            EXPECT_LT(ms, SerialLine::unitRestMs + 2 * 2100 + 3000);
            std::string read = b.unit.lineStarting("read rx EE | tx 37 | tx", 10000);
            EXPECT_EQ(read.find("|", 21), std::string::npos) << "the read did not go through: " << read;
            EXPECT_FALSE(std::filesystem::exists(lockOf(b.unit.device()))) << "a lock file was left";
            EXPECT_FALSE(noteTellsOfACut(noteOf(b.unit.device()))) << "the note of the cut stayed";
        }));
    }
    for (auto& r : running) r.get();
    if (!skipped.empty()) GTEST_SKIP() << "/run/lock takes no lock file of this user: not tried: " << skipped;
}

// zevlon7 clock --port /dev/tty left the terminal at 2400 baud, raw, without output processing.
TEST(LineAsFound, ATerminalGetsBackItsSettingsAndOneInUseIsRefused) {
    Bench b;
    // A pseudo-terminal stands for /dev/tty: cooked, echoing, 9600 baud, as a shell leaves it. The
    // test plays the unit on its far end.
    Pty pty;
    int holder = cooked(pty);
    termios before = settingsOf(pty.device);
    std::thread unit([&] {
        if (pty.take() != dcSetClock) return;
        pty.put({dcAck});
        for (int i = 0; i < clockRecordSize; ++i) pty.take();
        pty.put({dcAck});
    });
    CommandRun clock = b.run({"clock", "--port", pty.device, "--at", "2026-12-27 18:05"});
    unit.join();
    EXPECT_EQ(clock.status, 0) << clock.err;
    termios after = settingsOf(pty.device);
    EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);

    // The user's own terminal, as a login gives it: refused, and left alone.
    Untouched untouched(pty);
    for (const std::string& port : {std::string("/dev/tty"), pty.device}) {
        SCOPED_TRACE(port);
        CommandRun own = b.run({"clock", "--port", port}, {.controllingTerminal = pty.device});
        EXPECT_EQ(own.status, 4);
        EXPECT_EQ(own.err, commError + port + ": használatban lévö terminál)\n");
        EXPECT_TRUE(untouched(pty));
    }
    close(holder);
}

// A command killed by SIGTERM in an exchange kept the port for about 5 s: the next command of
// another user found it "más program használja". Now the port is free and as it was at once.
TEST(LineAsFound, ACommandEndedBySignalLetsThePortGoAtOnce) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        Bench b({"--tell-at", "100"}, true);
        termios before = settingsOf(b.unit.device());
        StartedCommand reading = b.start({"read", "x.dat"});
        ASSERT_EQ(b.unit.nextLine(5000), "at 100");
        ASSERT_TRUE(portLocked(b.unit.device()));
        kill(reading.pid, sig);
        CommandRun r = finishZevlon7(reading);
        EXPECT_EQ(r.status, 128 + sig);
        EXPECT_FALSE(portLocked(b.unit.device()));
        termios after = settingsOf(b.unit.device());
        EXPECT_EQ(after.c_cflag, before.c_cflag);
        EXPECT_EQ(after.c_lflag, before.c_lflag);
        EXPECT_FALSE(std::filesystem::exists(b.dir / "x.dat"));
        // The next command gives the unit its time and reads it: the lock left tells it to.
        EXPECT_EQ(b.run({"list", "--unit"}).status, 0);
    }
}

// minicom on the port holds LCK..NAME in /run/lock: zevlon7 opened the port too, minicom swallowed
// the unit's answer, and zevlon7 reported a unit that does not answer.
TEST(Locks, APortWithALiveLockFileIsAnotherProgramsPort) {
    if (!lockFolderWritable()) GTEST_SKIP() << "/run/lock takes no lock file of this user";
    Bench b;
    OtherProgram minicom;
    writeFile(lockOf(b.unit.device()), minicom.lockText());
    CommandRun r = b.run({"clock"});
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.err, commError + b.unit.device() + ": más program használja)\n");
    EXPECT_EQ(readFile(lockOf(b.unit.device())), minicom.lockText()) << "minicom's lock was touched";
    EXPECT_EQ(b.unit.nextLine(300), "");

    // minicom ends without removing its lock: that lock is stale, removed and replaced by ours.
    minicom.end();
    CommandRun after = b.run({"clock"});
    EXPECT_EQ(after.status, 0) << after.err;
    EXPECT_FALSE(std::filesystem::exists(lockOf(b.unit.device())));
}

// The progress counted bytes handed to the line: 500/500 a second before the end, and 500/500 on a
// transfer that broke after 300.
TEST(Progress, CountsTheBytesThatLeftTheLine) {
    for (bool breaks : {false, true}) {
        SCOPED_TRACE(breaks ? "broken after 300" : "whole");
        Bench b(breaks ? std::vector<std::string>{"--hangup-after", "300"} : std::vector<std::string>{}, true);
        int master = -1, slave = -1;
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        auto start = Clock::now();
        std::vector<std::pair<long long, std::string>> seen;
        std::thread reader([&] {
            std::string shown;
            char chunk[256];
            pollfd p{master, POLLIN, 0};
            while (poll(&p, 1, 8000) == 1) {
                ssize_t n = read(master, chunk, sizeof chunk);
                if (n <= 0) break;
                shown.assign(chunk, size_t(n));
                seen.emplace_back(msSince(start), shown);
            }
        });
        CommandRun r = b.run({"send", "garden.dat"}, {.errFd = slave});
        close(slave);
        reader.join();
        close(master);
        std::string all;
        for (auto& [ms, text] : seen) all += text;
        EXPECT_EQ(r.status, breaks ? 5 : 0);
        EXPECT_NE(all.find("\rProgramok letöltése:  10/500"), std::string::npos) << all;
        if (breaks) {
            EXPECT_LE(lastShown(all), 300) << all;
            EXPECT_EQ(all.find("500/500"), std::string::npos) << all;
        } else {
            // Half the table takes 1.04 s at 2400 baud: 250 shown before a second cannot be true.
            for (auto& [ms, text] : seen) {
                if (text.find("250/500") != std::string::npos) {
                    EXPECT_GE(ms, 1000) << all;
                }
            }
            EXPECT_NE(all.find("500/500\r\nProgramok letöltve."), std::string::npos) << all;
        }
    }
}

// check spoke in raw numbers ("ismétlés száma: file 3, mikrogép 6" for 4-szer and 7-szer) and listed
// programs the unit does not use without a mark.
TEST(Check, SpeaksAsTheTableShows) {
    Bench b;
    ASSERT_EQ(b.run({"send", "garden.dat"}).status, 0);
    std::string changed = readFile(b.dir / "garden.dat");
    auto replace = [&](const std::string& from, const std::string& to) {
        size_t at = changed.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        changed.replace(at, from.size(), to);
    };
    replace("06 30 08 00 7 7 1 1 0 01 n", "06 30 08 00 0 7 3 2 3 01 n");  // program 1
    replace("07 00 07 00 0 0 4 1 2 05 i", "07 00 07 00 0 0 4 1 2 09 i");  // program 3, a pulse
    replace("12 00 12 00 0 0 0 0 0 01 i", "12 00 12 00 0 0 0 0 0 05 n");  // program 8, unused
    writeFile(b.dir / "changed.dat", changed);
    CommandRun r = b.run({"check", "changed.dat"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out,
              "1. program: bekapcsolás nap: file Hétfö, mikrogép Mindig; relé: file Relé12, mikrogép Relé1; "
              "ismétlés tipusa: file Heti, mikrogép Napi; ismétlés száma: file 4-szer, mikrogép 1-szer\n"
              "3. program: idözítés: file 09mp, mikrogép 05mp\n"
              "8. program (nem használt): idözítés: file 05mp, mikrogép 01mp\n");
}

// --help or -V into /dev/full ended 0; list or check with standard output closed ended 0 or 1, having
// written nothing anywhere.
TEST(Output, ThatCannotBeWrittenIsAnError) {
    Bench b;
    ASSERT_EQ(b.run({"send", "garden.dat"}).status, 0);
    std::string changed = readFile(b.dir / "garden.dat");
    changed.replace(changed.find("06 30 08 00"), 11, "06 45 08 00");
    writeFile(b.dir / "changed.dat", changed);
    struct Case {
        std::vector<std::string> args;
        CommandSetting setting;
        std::string cause;
    };
    const Case cases[] = {
        {{"--help"}, {.outPath = "/dev/full"}, "betelt a lemez"},
        {{"-V"}, {.outPath = "/dev/full"}, "betelt a lemez"},
        {{"list", "garden.dat"}, {.outPath = "/dev/full"}, "betelt a lemez"},
        {{"ports"}, {.outPath = "/dev/full"}, "betelt a lemez"},
        {{"--version"}, {.closedOutput = true}, "le van zárva"},
        {{"list", "--unit"}, {.closedOutput = true}, "le van zárva"},
        {{"check", "changed.dat"}, {.closedOutput = true}, "le van zárva"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        CommandRun r = b.run(c.args, c.setting);
        EXPECT_EQ(r.status, 3);
        EXPECT_EQ(r.err, "zevlon7: A kimenet nem írható ! (" + c.cause + ")\n");
    }
}

// Causes named for what they are, before the unit is read where they can be; an option given a
// value it does not take says so; names are shown safely.
TEST(Causes, AreNamedForWhatTheyAre) {
    Bench b;
    ASSERT_EQ(mkfifo((b.dir / "pipe.dat").c_str(), 0666), 0);
    std::filesystem::create_directory(b.dir / "folder.dat");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
        bool reachesUnit = false;
    };
    std::vector<Case> cases = {
        {{"read", "nodir/x.dat"}, 3, "zevlon7: Mentés hiba ! (nodir/x.dat: nincs ilyen könyvtár)\n"},
        {{"read", "garden.dat/x.dat"}, 3, "zevlon7: Mentés hiba ! (garden.dat/x.dat: nem könyvtár)\n"},
        {{"read", "--force", "folder.dat"}, 3, "zevlon7: Mentés hiba ! (folder.dat: könyvtár)\n"},
        {{"read", "--force", "pipe.dat"}, 3, "zevlon7: Mentés hiba ! (pipe.dat: FIFO, nincs olvasója)\n", true},
        {{"send", "pipe.dat"}, 3, "zevlon7: Betöltés hiba! (pipe.dat: nem közönséges file)\n"},
        {{"--force=yes", "read", "x.dat"},
         2,
         "zevlon7: nem kap értéket a kapcsoló: --force\nBövebben: zevlon7 --help\n"},
        {{"list", "--csv=1", "garden.dat"},
         2,
         "zevlon7: nem kap értéket a kapcsoló: --csv\nBövebben: zevlon7 --help\n"},
        {{"send", "a\nb\x1b[31m.dat"},
         3,
         "zevlon7: Betöltés hiba! (a\\nb\\x1B[31m.dat: nincs ilyen file vagy könyvtár)\n"},
        {{"send", "\xff\xfe.dat"}, 3, "zevlon7: Betöltés hiba! (\\xFF\\xFE.dat: nincs ilyen file vagy könyvtár)\n"},
        {{"clock", "--port", "./x\ty"}, 4, commError + "./x\\ty: nincs ilyen eszköz)\n"},
        {{"--frob\x1b]0;x\x07"}, 2, "zevlon7: ismeretlen kapcsoló: --frob\\x1B]0;x\\x07\nBövebben: zevlon7 --help\n"},
    };
    // /proc takes no new file: root may write /proc/version, but no file can be made beside it.
    cases.push_back({{"read", "--force", "/proc/version"},
                     3,
                     geteuid() == 0 ? "zevlon7: Mentés hiba ! (/proc/version: ide nem menthetö file)\n"
                                    : "zevlon7: Mentés hiba ! (/proc/version: nincs jog)\n"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        CommandRun r = b.run(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        std::string log = b.unit.nextLine(c.reachesUnit ? 5000 : 100);
        EXPECT_EQ(log.empty(), !c.reachesUnit) << "the unit was read for a file that could not be saved: " << log;
    }
}

// COMn is a place in a list: `zevlon7 ports` shows which device each is and the names that stay with
// it, so that a unit can be pinned with --port or ZEVLON7_PORTS.
TEST(Ports, ListsEachPortWithItsDevice) {
    Bench b;
    std::string link = b.dir / "kert";
    ASSERT_EQ(symlink(b.unit.device().c_str(), link.c_str()), 0);
    CommandRun r = b.run({"ports"}, {.ports = link + "::/dev/zevlon7-none"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "COM1  " + link + " (" + b.unit.device() + ")\nCOM2  (nincs eszköz)\nCOM3  /dev/zevlon7-none\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(b.run({"ports", "--port", "COM1"}).status, 2);
}

// A network port of ZEVLON7_PORTS is shown as it is written and never connected to for it: a
// connection would take the server's one connection from whoever uses the unit.
TEST(Ports, ANetworkPortIsListedAsWrittenWithoutAConnection) {
    uint16_t port = 0;
    int listener = fake::loopbackSocket(4, port);
    ASSERT_GE(listener, 0);
    const std::string server = "rfc2217://127.0.0.1:" + std::to_string(port);
    Bench b;
    CommandRun r = b.run({"ports"}, {.ports = server + ":" + b.unit.device() + ":tcp://[::1]:4001:tcp://kazan"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "COM1  " + server + "\nCOM2  " + b.unit.device() + "\nCOM3  tcp://[::1]:4001\nCOM4  tcp://kazan\n");
    pollfd p{listener, POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 0), 0) << "the server was connected to";
    close(listener);
}

// An address that is none: given to --port it is a usage error; an item of ZEVLON7_PORTS keeps its
// place, and the port it stands for cannot be opened, for that reason.
TEST(Causes, AMalformedAddressIsAUsageErrorOrThePortsFault) {
    Bench b;
    CommandRun option = b.run({"clock", "--port", "tcp://kazan"});
    EXPECT_EQ(option.status, 2);
    EXPECT_EQ(option.err, "zevlon7: hibás port: tcp://kazan: hiányzik a TCP port száma\nBövebben: zevlon7 --help\n");
    CommandRun listed = b.run({"clock", "--port", "COM2"}, {.ports = b.unit.device() + ":tcp://kazan:x20"});
    EXPECT_EQ(listed.status, 4);
    EXPECT_EQ(listed.err, commError + "tcp://kazan:x20: hibás TCP port szám (1-65535))\n");
    EXPECT_EQ(b.unit.nextLine(300), "") << "the unit of COM1 was used";
}
