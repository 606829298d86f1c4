// The built program's commands against the simulated unit: the bytes each puts on the wire, each
// failure's message and status, check, list, the clock from a given time, a run with no terminal
// and no input, the progress line, and the port's exclusive use.
#include <gtest/gtest.h>

#include <pty.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "cli/clock_time.h"
#include "conventions/report.h"
#include "device/serial_line.h"
#include "device/transfers.h"
#include "device/unit_protocol.h"
#include "programs/program_file.h"
#include "tests/cli/command_run.h"
#include "tests/cli/command_unit.h"
#include "tests/device/unit_process.h"
#include "tests/support/test_files.h"

namespace {

// The defaults go in before the file is read. A failed read is recorded with EXPECT, not ASSERT,
// because ASSERT needs a void function. The caller therefore still gets a table and its test runs
// on, already marked as failed.
ProgramTable fileTable(const std::string& path) {
    ProgramTable table;
    setDefaults(table);
    EXPECT_EQ(readProgramFile(path, table), ProgramFileRead::loaded) << path;
    return table;
}

// Each byte is written with a space before it, so the result joins straight onto "rx" in an
// expected line: bytes 0C 1B become " 0C 1B". An empty range gives an empty string.
std::string hexOf(const ProgramTable& table, int first, int count) {
    std::string s;
    for (int i = first; i < first + count; ++i)
        for (uint8_t b : toUnitRecord(table[size_t(i)])) {
            // Room for the space, two hex digits and the ending NUL.
            char h[4];
            snprintf(h, sizeof h, " %02X", b);
            s += h;
        }
    return s;
}

// Whether a program holds the lock on `device`, read from the kernel's list of locks so that
// looking takes no lock of its own.
bool portLocked(const std::string& device) {
    // A device that cannot be looked up counts as not locked, so a caller waiting for the lock
    // must have a limit of its own.
    struct stat st;
    if (stat(device.c_str(), &st) != 0) return false;
    char id[64];
    // The kernel names a locked file by the major and minor number of the file system it lies on,
    // in hex, and its inode in decimal. That is why st_dev is used here and not st_rdev. The
    // spaces at both ends keep inode 12 from matching 123.
    snprintf(id, sizeof id, " %02x:%02x:%llu ", major(st.st_dev), minor(st.st_dev), (unsigned long long)st.st_ino);
    std::ifstream locks("/proc/locks");
    // FLOCK must stand on the same line as the id, since the list also holds POSIX record locks,
    // which are another kind.
    for (std::string line; std::getline(locks, line);)
        if (line.find("FLOCK") != std::string::npos && line.find(id) != std::string::npos) return true;
    return false;
}

}  // namespace

// The steps build on each other: the send fills the unit, and the later check of garden.dat can
// only return 0 because the unit still holds those programs. The unit's line is fetched after each
// exchange so that it is compared with the command that caused it.
TEST(Commands, EachCommandPutsTheMenusBytesOnTheWire) {
    Bench b;
    ProgramTable table = fileTable(b.dir / "garden.dat");

    CommandRun send = b.run({"send", "garden.dat"});
    EXPECT_EQ(send.status, 0) << send.err;
    EXPECT_EQ(send.out + send.err, "");
    std::string sent = b.unit.nextLine(5000);
    // The whole exchange is spelled out: the command byte, then two halves of 25 records, with a
    // 37 from the unit after the command and after each half.
    EXPECT_EQ(sent,
              "write rx EF | tx 37 | rx" + hexOf(table, 0, 25) + " | tx 37 | rx" + hexOf(table, 25, 25) + " | tx 37");
    // The literal above fixes the bytes themselves. This second comparison fixes that the command
    // and a direct call of the transfer function give the same exchange, so a change to only one
    // of them shows.
    EXPECT_EQ(sent, b.menuExchange([&](UnitLine& line, Reporter& r) { sendPrograms(table, line, r); }));

    CommandRun clock = b.run({"clock", "--at", "2026-12-27 18:05"});
    EXPECT_EQ(clock.status, 0) << clock.err;
    EXPECT_EQ(clock.out + clock.err, "");
    std::string clocked = b.unit.nextLine(5000);
    // The bytes are month 12, day 27, weekday, hour 18 and minute 5 in hex; the year is not sent.
    EXPECT_EQ(clocked, "clock rx ED | tx 37 | rx 0C 1B 06 12 05 | tx 37");  // a Sunday: weekday 6
    EXPECT_EQ(clocked, b.menuExchange([](UnitLine& line, Reporter& r) {
        sendDate(dateSnapshotOf(*parseClockTime("2026-12-27 18:05")), line, r);
    }));

    ProgramTable read;
    setDefaults(read);
    std::string readLine = b.menuExchange([&](UnitLine& line, Reporter& r) { readPrograms(read, line, r); });
    // rfind from position 0 can match only at the start, so this is a prefix test. It is an ASSERT
    // because the four commands below are all measured against this line.
    ASSERT_EQ(readLine.rfind("read rx EE | tx 37 |", 0), 0u) << readLine;
    // The first list names its type because the type of a braced range is deduced from it; the
    // lists after it have none of their own. Each of the four commands must cause the same full
    // read, whatever it then does with the programs.
    for (std::vector<std::string> args : {std::vector<std::string>{"read", "copy.dat"},
                                          {"check", "garden.dat"},
                                          {"list", "--unit"},
                                          {"list", "--unit", "--csv"}}) {
        CommandRun r = b.run(args);
        EXPECT_EQ(r.status, 0) << args[0] << ": " << r.err;
        EXPECT_EQ(b.unit.nextLine(5000), readLine) << args[0];
    }
    EXPECT_EQ(readFile(b.dir / "copy.dat"), formatProgramFile(read));
    EXPECT_EQ(b.dir.entries(), (std::vector<std::string>{"copy.dat", "garden.dat", "unit.state"}))
        << "a command wrote something else (zevlon7.cfg?)";
}

TEST(Commands, ThePortComesFromTheOptionTheConfigurationOrCom1) {
    Bench b;
    // The list is split at the colon: COM1 is a path that does not exist and COM2 is the unit. A
    // run that wrongly fell back to COM1 would therefore end with status 4, as the last run here
    // does, and not with 0.
    std::string ports = "/nonexistent/tty:" + b.unit.device();

    EXPECT_EQ(b.run({"send", "garden.dat", "--port", "COM2"}, {.ports = ports}).status, 0);
    EXPECT_EQ(b.unit.nextLine(5000).rfind("write ", 0), 0u);
    writeFile(b.dir / "zevlon7.cfg", "Soros port: COM2");
    EXPECT_EQ(b.run({"send", "garden.dat"}, {.ports = ports}).status, 0);
    EXPECT_EQ(b.unit.nextLine(5000).rfind("write ", 0), 0u);
    // A run that takes its port from the configuration must leave that file as it was.
    EXPECT_EQ(readFile(b.dir / "zevlon7.cfg"), "Soros port: COM2");

    // Without the file, COM1, here a device that is not there.
    unlink((b.dir / "zevlon7.cfg").c_str());
    CommandRun com1 = b.run({"send", "garden.dat"}, {.ports = ports});
    EXPECT_EQ(com1.status, 4);
    EXPECT_EQ(com1.err,
              "zevlon7: Kommunikációs hiba ! Ellenörizze a csatlakoztatást ! (/nonexistent/tty: nincs ilyen eszköz)\n");
    EXPECT_EQ(b.dir.entries(), (std::vector<std::string>{"garden.dat", "unit.state"}));
}

// Each failure once: the unit's faults, the port, the files. The cases run side by side.
TEST(Commands, EachFailureSaysWhatAndWhyWithItsStatus) {
    // One failing run: how the unit misbehaves, the command line, and the exact status and error
    // text. An empty cfg means that no zevlon7.cfg is written.
    struct Case {
        const char* name;
        std::vector<std::string> unitArgs;
        std::vector<std::string> args;
        int status;
        std::string err;  // DEV stands for the unit's device
        std::string cfg = "";
        std::string ports = "";
    };
    // Ends in an open parenthesis; each case adds the detail and closes it.
    const std::string commError = "zevlon7: Kommunikációs hiba ! Ellenörizze a csatlakoztatást ! (";
    // Faults of the unit give status 5, faults of the port 4 and faults of a file 3. The same
    // fault changes its message with its moment: a wrong or missing answer to the last step of a
    // transfer is a failed download, an earlier one a communication error.
    const Case cases[] = {
        {"silent unit", {"--silent", "first"}, {"send", "garden.dat"}, 5, commError + "DEV: nincs válasz)\n"},
        {"wrong acknowledge", {"--wrong", "first"}, {"read", "new.dat"}, 5, commError + "DEV: hibás válasz: 38)\n"},
        {"wrong acknowledge mid-write",
         {"--wrong", "middle", "--wrong-byte", "00"},
         {"send", "garden.dat"},
         5,
         commError + "DEV: hibás válasz: 00)\n"},
        {"silent at the end of a write",
         {"--silent", "final"},
         {"send", "garden.dat"},
         5,
         "zevlon7: Sikertelen letöltés ! (DEV: nincs válasz)\n"},
        {"wrong byte at the end of the clock",
         {"--wrong", "final"},
         {"clock"},
         5,
         "zevlon7: Sikertelen letöltés ! (DEV: hibás válasz: 38)\n"},
        {"hang-up in a read",
         {"--hangup-after", "100"},
         {"list", "--unit"},
         5,
         commError + "DEV: a kapcsolat megszakadt)\n"},
        {"a port that does not exist",
         {},
         {"check", "garden.dat", "--port", "/dev/zevlon7-none"},
         4,
         commError + "/dev/zevlon7-none: nincs ilyen eszköz)\n"},
        {"a port this machine does not have",
         {},
         {"clock", "-p", "COM3"},
         4,
         commError + "COM3: nincs ilyen soros port)\n"},
        {"a port that is not a serial device",
         {},
         {"clock", "-p", "./garden.dat"},
         4,
         commError + "./garden.dat: nem soros eszköz)\n"},
        {"a bad port in zevlon7.cfg",
         {},
         {"clock"},
         4,
         "zevlon7: Hibás soros port a ZEVLON7.CFG file-ban! (zevlon7.cfg)\n",
         "Soros port: COM3"},
        {"not a program file",
         {},
         {"send", "bad.dat"},
         3,
         "zevlon7: Nem megfelelö file ! (bad.dat: 1. sor: nem KavrenostTarvesz)\n"},
        {"a file that does not exist",
         {},
         {"check", "none.dat"},
         3,
         "zevlon7: Betöltés hiba! (none.dat: nincs ilyen file vagy könyvtár)\n"},
        {"a folder for a file", {}, {"list", "."}, 3, "zevlon7: Betöltés hiba! (.: könyvtár)\n"},
        {"a file that exists",
         {},
         {"read", "garden.dat"},
         3,
         "zevlon7: Mentés hiba ! (garden.dat: már létezik; a --force felülírja)\n"},
        {"a file that cannot be saved",
         {},
         {"read", "none/new.dat"},
         3,
         "zevlon7: Mentés hiba ! (none/new.dat: nincs ilyen könyvtár)\n"},
    };
    std::vector<std::future<void>> running;
    for (const Case& c : cases) {
        // Capturing c by reference is sound because it refers to an element of cases, which
        // outlives the threads: each is waited for below. The trace is set inside the lambda since
        // gtest keeps traces per thread.
        running.push_back(std::async(std::launch::async, [&c] {
            SCOPED_TRACE(c.name);
            Bench b(c.unitArgs);
            std::string before = readFile(b.dir / "garden.dat");
            // Differs from the expected first line only in the case of its last letter, so the
            // check has to tell z from Z.
            writeFile(b.dir / "bad.dat", "KavrenostTarvesZ\r\n");
            if (!c.cfg.empty()) writeFile(b.dir / "zevlon7.cfg", c.cfg);
            CommandRun r = b.run(c.args);
            std::string err = c.err;
            // The search starts again from the beginning after each replacement, so the loop ends
            // only if the device's own name does not contain DEV.
            for (size_t at; (at = err.find("DEV")) != std::string::npos;) err.replace(at, 3, b.unit.device());
            EXPECT_EQ(r.status, c.status);
            EXPECT_EQ(r.err, err);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(readFile(b.dir / "garden.dat"), before);
            if (c.status == 3 && c.args[0] == "read" && c.args[1] == "garden.dat") {
                EXPECT_EQ(b.unit.nextLine(300), "") << "the unit was read for a file that would not be saved";
            }
        }));
    }
    // get() waits for the case and passes on an exception thrown in its thread.
    for (auto& r : running) r.get();
}

TEST(Commands, CheckTellsEqualFromDifferent) {
    Bench b;
    ASSERT_EQ(b.run({"send", "garden.dat"}).status, 0);
    CommandRun same = b.run({"check", "garden.dat"});
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(same.out + same.err, "");

    std::string changed = readFile(b.dir / "garden.dat");
    // Both texts are 26 characters long, so nothing else in the file moves. The second number goes
    // from 15 to 20, the switch-on minute. If the text were not found, replace would throw.
    changed.replace(changed.find("18 15 23 30 5 5 3 2 0 01 n"), 26, "18 20 23 30 5 5 3 2 0 01 n");
    // The seventh number is a set of relays, one bit each: 6 is 2 + 4, relays 2 and 3, and 7 adds
    // relay 1. Hence "Relé123" against "Relé 23" below.
    changed.replace(changed.find("08 30 09 45 2 4 6 2 1 30 i"), 26, "08 30 09 45 2 4 7 2 1 30 i");
    writeFile(b.dir / "changed.dat", changed);
    CommandRun differ = b.run({"check", "changed.dat"});
    // Status 1 is a result and not a failure, so the differences go to standard output and
    // standard error stays empty.
    EXPECT_EQ(differ.status, 1) << differ.err;
    EXPECT_EQ(differ.err, "");
    EXPECT_EQ(differ.out,
              "2. program: bekapcsolás perc: file 20, mikrogép 15\n"
              "9. program: relé: file Relé123, mikrogép Relé 23\n");
}

TEST(Commands, ListPrintsAFileOrTheUnitAsTheTableShowsIt) {
    Bench b;
    CommandRun rows = b.run({"list", "garden.dat"});
    EXPECT_EQ(rows.status, 0) << rows.err;
    EXPECT_EQ(rows.out, readFile(fixtures + "/garden.rows"));
    CommandRun csv = b.run({"list", "--csv", "garden.dat"});
    EXPECT_EQ(csv.status, 0) << csv.err;
    EXPECT_EQ(csv.out, readFile(fixtures + "/garden.csv"));
    EXPECT_EQ(b.unit.nextLine(200), "") << "listing a file went to the unit";

    // The unit's programs list as the file that a read saves from them.
    ASSERT_EQ(b.run({"send", "garden.dat"}).status, 0);
    ASSERT_EQ(b.run({"read", "copy.dat"}).status, 0);
    // Both sides come from the same command, so this shows only that the two sources agree; the
    // fixtures above fix the text itself.
    EXPECT_EQ(b.run({"list", "--unit"}).out, b.run({"list", "copy.dat"}).out);
    EXPECT_EQ(b.run({"list", "--unit", "--csv"}).out, b.run({"list", "--csv", "copy.dat"}).out);
}

TEST(Commands, RunWithNoTerminalAndNoInputAsUnderCron) {
    Bench b;
    CommandRun clock = b.run({"clock", "--at", "2026-12-28 06:00"}, {.noInput = true});
    EXPECT_EQ(clock.status, 0) << clock.err;
    EXPECT_EQ(clock.out + clock.err, "");
    // 28 December 2026 is a Monday, sent as weekday 00; 1C is day 28, and 06 00 the time.
    EXPECT_EQ(b.unit.nextLine(5000), "clock rx ED | tx 37 | rx 0C 1C 00 06 00 | tx 37");

    // Without a command the screen program needs a terminal, and says so.
    CommandRun screen = b.run({}, {.noInput = true});
    EXPECT_EQ(screen.status, 2);
    EXPECT_EQ(screen.err, "zevlon7: a képernyös programhoz terminál kell (a parancsok: zevlon7 --help)\n");
    EXPECT_EQ(b.dir.entries(), (std::vector<std::string>{"garden.dat", "unit.state"}));
}

TEST(Commands, AProgressLineOnlyWhenStandardErrorIsATerminal) {
    Bench b;
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    CommandRun onTerminal = b.run({"send", "garden.dat"}, {.errFd = slave});
    EXPECT_EQ(onTerminal.status, 0);
    // This process still holds the slave open, so a blocking read would hang once the output was
    // used up. Non-blocking, it returns -1 and ends the loop. Nothing is missed, as the command
    // has already finished.
    fcntl(master, F_SETFL, O_NONBLOCK);
    std::string shown;
    char chunk[4096];
    for (ssize_t n; (n = read(master, chunk, sizeof chunk)) > 0;) shown.append(chunk, size_t(n));
    close(slave);
    close(master);
    // An unit that answers at once has taken each half as soon as it was handed to the line.
    EXPECT_NE(shown.find("\rProgramok letöltése: 250/500"), std::string::npos) << shown;
    // Each \r takes the cursor back so the next count overwrites the last. The \r\n endings fit a
    // terminal's default mode, which turns \n into \r\n.
    EXPECT_NE(shown.find("\rProgramok letöltése: 500/500\r\nProgramok letöltve.\r\n"), std::string::npos) << shown;

    CommandRun piped = b.run({"send", "garden.dat"});
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.err, "");
}

TEST(Commands, TwoOnOnePortCannotMixWhileTwoPortsRunSideBySide) {
    Bench slow({}, true), other;
    // Declared after the two benches, so if an ASSERT below returns early, the future's destructor
    // waits for the thread before the bench it uses is destroyed.
    auto longSend = std::async(std::launch::async, [&] { return slow.run({"send", "garden.dat"}); });
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!portLocked(slow.unit.device()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The loop above also ends at its deadline, so the lock is looked at again. Without it the
    // second command might start first and take the port itself.
    ASSERT_TRUE(portLocked(slow.unit.device()));
    // The second command has to be refused while the first is still sending, which is why both it
    // and the run on the other port come before the first result is collected.
    CommandRun second = slow.run({"clock"});
    CommandRun beside = other.run({"send", "garden.dat"});
    CommandRun first = longSend.get();
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(beside.status, 0) << beside.err;
    EXPECT_EQ(second.status, 4);
    EXPECT_EQ(second.err, "zevlon7: Kommunikációs hiba ! Ellenörizze a csatlakoztatást ! (" + slow.unit.device() +
                              ": más program használja)\n");
    // The first send's exchange must be whole, and the only one on its unit.
    EXPECT_EQ(slow.unit.nextLine(5000).rfind("write rx EF | tx 37 | rx ", 0), 0u);
    EXPECT_EQ(slow.unit.nextLine(300), "") << "the second command reached the unit";
    EXPECT_EQ(other.unit.nextLine(5000).rfind("write rx EF | tx 37 | rx ", 0), 0u);
}

TEST(CommandOptions, HelpVersionAndWrongOptions) {
    TempDir dir;
    struct Case {
        std::vector<std::string> args;
        int status;
        // Only the start of the output is given, as the help text goes on after it.
        std::string outStart, err;
    };
    const Case cases[] = {
        {{"--help"}, 0, "Használat: zevlon7 [PARANCS] [KAPCSOLÓK]\n", ""},
        {{"-h"}, 0, "Használat: zevlon7 [PARANCS] [KAPCSOLÓK]\n", ""},
        {{"--version"}, 0, "zevlon7 " ZEVLON7_VERSION "\n", ""},
        {{"-V"}, 0, "zevlon7 " ZEVLON7_VERSION "\n", ""},
        {{"--frob"}, 2, "", "zevlon7: ismeretlen kapcsoló: --frob\nBövebben: zevlon7 --help\n"},
        {{"send", "--port"}, 2, "", "zevlon7: hiányzik a kapcsoló értéke: --port\nBövebben: zevlon7 --help\n"},
        {{"read"}, 2, "", "zevlon7: read: hiányzik a file neve\nBövebben: zevlon7 --help\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        CommandRun r = runZevlon7(c.args, {.dir = dir.path().string()});
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out.substr(0, c.outStart.size()), c.outStart);
        // An empty prefix matches any output, so the cases that expect none need this check of
        // their own.
        if (c.outStart.empty()) {
            EXPECT_EQ(r.out, "");
        }
        EXPECT_EQ(r.err, c.err);
    }
    EXPECT_TRUE(dir.entries().empty()) << "an option wrote zevlon7.cfg";
}
