// The three unit commands against the simulated unit, its faults, and the choice of port.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "tests/device/unit_process.h"
#include "tests/screen/program_screen.h"

namespace {
// The unit on a device path of the test's, answering at once.
struct Rig {
    std::string dir = freshWorkDir("unit-" + std::to_string(counter++));
    UnitProcess unit;
    Program p;
    Rig(const std::string& name, std::vector<std::string> faults = {})
        : unit(arguments(dir, faults)), p(name, dir + "/unit") {}
    static std::vector<std::string> arguments(const std::string& dir, std::vector<std::string> faults) {
        std::vector<std::string> a = {"--link", dir + "/unit", "--state", dir + "/state", "--no-pacing"};
        a.insert(a.end(), faults.begin(), faults.end());
        return a;
    }
    // The unit's next log line, waiting for it.
    std::string log() { return unit.nextLine(6000); }
    static inline int counter = 0;
};
}  // namespace

TEST(UnitScreen, TheThreeCommandsSucceedAndTheUnitSeesTheirBytes) {
    Rig r("unit-ok");
    ASSERT_TRUE(r.p.started()) << r.p.screen.dump();
    unitCommand(r.p, 0, "Dátum letöltése");
    ASSERT_TRUE(r.p.shows("Dátum letöltve.")) << r.p.screen.dump();
    EXPECT_TRUE(onScreen(r.p.screen.lastScreen, "Confirm"));
    std::string line = r.log();
    EXPECT_EQ(line.rfind("clock rx ED | tx 37 | rx ", 0), 0u) << line;
    r.p.screen.keys("Enter");
    ASSERT_TRUE(r.p.gone("Dátum letöltve."));

    // Send a table with program 1 in use, then read it back into the table.
    std::ofstream(r.p.dir + "/set.dat") << programFileWith("07 30 08 45 2 3 5 1 2 30 n");
    r.p.screen.keys("F3");
    ASSERT_TRUE(r.p.shows("File betöltés"));
    r.p.screen.literal("set.dat");
    r.p.screen.keys("Enter");
    ASSERT_TRUE(r.p.shows("Programtáblázat"));
    r.p.screen.keys("Escape");
    ASSERT_TRUE(r.p.gone("Programtáblázat"));
    unitCommand(r.p, 1, "Programok letöltése");
    ASSERT_TRUE(r.p.shows("Programok letöltve.")) << r.p.screen.dump();
    line = r.log();
    // Program 1 as the unit takes it: relays, on day, hour, minute, off day, hour, minute, pulse, type, count.
    EXPECT_EQ(line.rfind("write rx EF | tx 37 | rx 05 02 07 1E 03 08 2D 1E 01 02 00 00 0C 00", 0), 0u) << line;
    r.p.screen.keys("Enter");
    ASSERT_TRUE(r.p.gone("Programok letöltve."));

    unitCommand(r.p, 2, "Programok beolvasása");
    ASSERT_TRUE(r.p.shows("Programtáblázat")) << r.p.screen.dump();
    EXPECT_EQ(r.p.screen.lastScreen[7],
              "║  (•)   1.  Szerda    07:30   Csütörtök 08:45   ----   Relé1 3   Napi 3-szor  ║");
    EXPECT_EQ(r.log().rfind("read rx EE | tx 37 ", 0), 0u);
    // Reading leaves the modified flag as it was: nothing was edited since the load.
    // Esc acts before F10 comes: an Esc followed at once by a key's sequence is that key with Alt.
    r.p.screen.keys("Escape");
    ASSERT_TRUE(r.p.gone("Programtáblázat")) << r.p.screen.dump();
    r.p.screen.keys("F10");
    EXPECT_EQ(r.p.screen.waitExit(), 0);
}

struct FaultCase {
    const char* name;
    std::vector<std::string> faults;
    int command;
    const char* title;
    const char* message;  // empty: no message at all
};

// Test listings show a case by its name, not its bytes.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class UnitFault : public testing::TestWithParam<FaultCase> {};

// Each case waits out a time-out of the line; as separate tests they run side by side.
TEST_P(UnitFault, GivesItsMessage) {
    const FaultCase& c = GetParam();
    Rig r("unit-fault", c.faults);
    ASSERT_TRUE(r.p.started()) << r.p.screen.dump();
    unitCommand(r.p, c.command, c.title);
    if (*c.message) {
        ASSERT_TRUE(r.p.screen.waitForText(c.message, std::chrono::milliseconds(9000))) << r.p.screen.dump();
        if (std::string(c.message) == "Kommunikációs hiba !") {
            EXPECT_TRUE(onScreen(r.p.screen.lastScreen, "Ellenörizze a csatlakoztatást !"));
        }
        EXPECT_TRUE(onScreen(r.p.screen.lastScreen, "Warning"));
    } else {
        r.log();  // the exchange has ended when the unit has logged it
        EXPECT_TRUE(r.p.gone(c.title)) << r.p.screen.dump();
        EXPECT_FALSE(onScreen(r.p.screen.lastScreen, "Warning"));
        EXPECT_FALSE(onScreen(r.p.screen.lastScreen, "Confirm"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, UnitFault,
    testing::Values(
        FaultCase{"ClockSilentFirst", {"--silent", "first"}, 0, "Dátum letöltése", "Kommunikációs hiba !"},
        FaultCase{"ClockSilentFinal", {"--silent", "final"}, 0, "Dátum letöltése", "Sikertelen letöltés !"},
        FaultCase{"ProgramsWrongMiddle", {"--wrong", "middle"}, 1, "Programok letöltése", "Kommunikációs hiba !"},
        FaultCase{"ProgramsSilentFinal", {"--silent", "final"}, 1, "Programok letöltése", "Sikertelen letöltés !"},
        FaultCase{"ProgramsWrongFinal", {"--wrong", "final"}, 1, "Programok letöltése", ""},
        FaultCase{"ReadWrongFirst", {"--wrong", "first"}, 2, "Programok beolvasása", "Kommunikációs hiba !"}),
    [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

TEST(UnitScreen, AReadThatBreaksOffLeavesEveryProgramAsItWas) {
    Rig r("unit-break", {"--stop-after", "300"});
    std::ofstream(r.p.dir + "/set.dat") << programFileWith("07 30 08 45 2 3 5 1 2 30 n");
    ASSERT_TRUE(r.p.started()) << r.p.screen.dump();
    r.p.screen.keys("F3");
    ASSERT_TRUE(r.p.shows("File betöltés"));
    r.p.screen.literal("set.dat");
    r.p.screen.keys("Enter");
    ASSERT_TRUE(r.p.shows("Programtáblázat"));
    std::string before = r.p.screen.lastScreen[7];
    r.p.screen.keys("Escape");
    ASSERT_TRUE(r.p.gone("Programtáblázat"));
    unitCommand(r.p, 2, "Programok beolvasása");
    ASSERT_TRUE(r.p.screen.waitForText("Kommunikációs hiba !", std::chrono::milliseconds(9000))) << r.p.screen.dump();
    r.p.screen.keys("Enter");
    ASSERT_TRUE(r.p.gone("Kommunikációs hiba !"));
    EXPECT_FALSE(onScreen(r.p.screen.lastScreen, "Programtáblázat"));
    ASSERT_TRUE(r.p.table());
    EXPECT_EQ(r.p.screen.lastScreen[7], before);
    for (int i = 1; i < 10; ++i) EXPECT_TRUE(hasRow(r.p.screen.lastScreen, 7 + i, "Nem használt"));
}

TEST(UnitScreen, PortChoiceAtStartUpAndFromTheMenu) {
    // No configuration file and one port: the message, then COM1 without a dialog.
    {
        Program p("port-one", "", "");
        ASSERT_TRUE(p.shows("Allitsa be a soros portot !")) << p.screen.dump();
        p.screen.keys("Enter");
        ASSERT_TRUE(p.started()) << p.screen.dump();
        EXPECT_TRUE(hasRow(p.screen.lastScreen, 22, "▓COM1▓▓"));
        EXPECT_FALSE(onScreen(p.screen.lastScreen, "Portok:"));
        EXPECT_EQ(readFile(p.dir + "/zevlon7.cfg"), "Soros port: COM1");
    }
    // No file and two ports: the dialog preset to COM 1; choosing COM 2 remembers it.
    {
        std::string two = "/nonexistent/a:/nonexistent/b";
        Program p("port-two", two, "");
        ASSERT_TRUE(p.shows("Allitsa be a soros portot !")) << p.screen.dump();
        p.screen.keys("Enter");
        ASSERT_TRUE(p.shows("Portok:")) << p.screen.dump();
        EXPECT_TRUE(onScreen(p.screen.lastScreen, "(•) COM 1"));
        EXPECT_TRUE(onScreen(p.screen.lastScreen, "( ) COM 2"));
        p.screen.keys("Down Enter");
        ASSERT_TRUE(p.screen.waitFor([](auto& rows) { return hasRow(rows, 22, "▓COM2▓▓"); })) << p.screen.dump();
        EXPECT_EQ(readFile(p.dir + "/zevlon7.cfg"), "Soros port: COM2");
        // From the menu: Esc keeps the port and the file is written again all the same.
        std::ofstream(p.dir + "/zevlon7.cfg") << "x";
        p.screen.keys("M-o Enter");
        ASSERT_TRUE(p.shows("Portok:")) << p.screen.dump();
        EXPECT_TRUE(onScreen(p.screen.lastScreen, "(•) COM 2"));
        p.screen.keys("Escape");
        ASSERT_TRUE(p.gone("Portok:"));
        EXPECT_EQ(readFile(p.dir + "/zevlon7.cfg"), "Soros port: COM2");
    }
    // A '3' with two ports: the bad-port message, the dialog with nothing marked, OK keeps COM3.
    {
        Program p("port-bad", "/nonexistent/a:/nonexistent/b", "Soros port: COM3");
        ASSERT_TRUE(p.shows("Hibás soros port a ZEVLON7.CFG")) << p.screen.dump();
        EXPECT_TRUE(onScreen(p.screen.lastScreen, "file-ban!"));
        p.screen.keys("Enter");
        ASSERT_TRUE(p.shows("Portok:")) << p.screen.dump();
        EXPECT_TRUE(onScreen(p.screen.lastScreen, "( ) COM 1"));
        EXPECT_TRUE(onScreen(p.screen.lastScreen, "( ) COM 2"));
        p.screen.keys("Enter");
        ASSERT_TRUE(p.screen.waitFor([](auto& rows) { return hasRow(rows, 22, "▓COM3▓▓"); })) << p.screen.dump();
        EXPECT_EQ(readFile(p.dir + "/zevlon7.cfg"), "Soros port: COM3");
    }
}

// The program started while a command held its port said "más program használja" at every later
// transfer until the port was chosen again: busy is not gone, and the next transfer tries again.
TEST(UnitScreen, APortBusyAtStartUpIsTriedAgainAtTheNextTransfer) {
    std::string dir = freshWorkDir("unit-busy-port");
    UnitProcess unit(Rig::arguments(dir, {}));
    int command = open((dir + "/unit").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(command, 0);
    ASSERT_EQ(flock(command, LOCK_EX | LOCK_NB), 0);  // as a command holds it
    Program p("unit-busy", dir + "/unit");
    ASSERT_TRUE(p.started()) << p.screen.dump();
    unitCommand(p, 0, "Dátum letöltése");
    ASSERT_TRUE(p.shows("más program használja")) << p.screen.dump();
    p.screen.keys("Enter");
    ASSERT_TRUE(p.gone("más program használja"));

    close(command);  // the command ends
    unitCommand(p, 0, "Dátum letöltése");
    ASSERT_TRUE(p.shows("Dátum letöltve.")) << p.screen.dump();
    EXPECT_EQ(unit.nextLine(6000).rfind("clock rx ED | tx 37 | rx ", 0), 0u);
}
