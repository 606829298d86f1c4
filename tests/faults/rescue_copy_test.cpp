// Unsaved edits outlive the end of the program: a hang-up, an end of input, SIGTERM or SIGINT writes
// the table to a rescue copy in the working directory first, and standard error names it; so it does
// however the program was started.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <memory>
#include <thread>

#include "programs/program_file.h"
#include "tests/device/unit_process.h"
#include "tests/faults/watched_program.h"

namespace {

// Program 1 edited: on at 07:05, off at 19:00, relay 1; the table it leaves open shows the row.
const std::vector<std::string> editKeys = {"M-p", "Enter", "Enter", "Tab", "Tab", "7",     "Tab", "5",
                                           "Tab", "19",    "Tab",   "0",   "M-l", "Space", "M-k"};

std::string editedTable() {
    ProgramTable table;
    setDefaults(table);
    SwitchProgram& p = table[0];
    formatTwoDigit(p.onHour, 7);
    formatTwoDigit(p.onMinute, 5);
    formatTwoDigit(p.offHour, 19);
    formatTwoDigit(p.offMinute, 0);
    formatDecimal(p.relays, 1);
    parseTexts(p);
    applyPulseRule(p);
    return formatProgramFile(table);
}

bool editShown(const std::vector<std::string>& rows) {
    return onScreen(rows, "Programtáblázat") && onScreen(rows, "07:05") && onScreen(rows, "19:00");
}

// The screen as one text without blanks, so that a line the terminal wrapped reads whole.
std::string screenText(const std::vector<std::string>& rows) {
    std::string all;
    for (const std::string& r : rows) all += r;
    all.erase(std::remove(all.begin(), all.end(), ' '), all.end());
    return all;
}

bool gone(pid_t pid) {
    // The bound of a program that ends, not a goal: the fault was one that never did.
    for (int i = 0; i < 500; ++i) {
        if (kill(pid, 0) != 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

enum class End { closedTerminal, sigterm, sigint, sighup };

struct RescueCase {
    const char* what;
    End end;
    bool edited;
    bool earlierCopy;  // a rescue copy from before is already there
    const char* copy;  // the name the copy gets; null for none
    int status;        // the exit status the shell sees; 0 when the terminal is gone with it
};

TEST(RescueCopy, TheEndsFromOutsideWriteWhatWasTypedToANewFileAndSayWhere) {
    const RescueCase cases[] = {
        {"the terminal closed", End::closedTerminal, true, false, "zevlon7-mentes.dat", 0},
        {"SIGTERM", End::sigterm, true, true, "zevlon7-mentes-1.dat", 128 + SIGTERM},
        {"SIGTERM with nothing to save", End::sigterm, false, false, nullptr, 128 + SIGTERM},
        {"SIGINT", End::sigint, true, false, "zevlon7-mentes.dat", 128 + SIGINT},
    };
    const std::string earlier = "an earlier rescue copy, kept as it is";
    for (const RescueCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = WatchedProgram::workDir("rescue-" + std::to_string(&c - cases));
        if (c.earlierCopy) writeFile(dir + "/zevlon7-mentes.dat", earlier);
        WatchedProgram p(dir, dir + "/com1");
        ASSERT_TRUE(p.started()) << p.screen.dump();
        if (c.edited) {
            for (const std::string& k : editKeys) p.screen.keys(k);
            ASSERT_TRUE(p.screen.waitFor(editShown)) << p.screen.dump();
        }
        const pid_t pid = p.pid();
        switch (c.end) {
        case End::closedTerminal: p.screen.closeTerminal(); break;
        case End::sigterm: kill(pid, SIGTERM); break;
        case End::sigint: kill(pid, SIGINT); break;
        case End::sighup: kill(pid, SIGHUP); break;
        }
        ASSERT_TRUE(gone(pid));
        if (c.end != End::closedTerminal) {
            EXPECT_EQ(p.screen.waitExit(), c.status);
            EXPECT_TRUE(p.modesRestored());
            // The screen the shell shows afterwards, settled.
            ASSERT_TRUE(p.screen.waitFor([](auto&) { return true; }));
        }
        std::vector<std::string> copies;
        for (const auto& e : std::filesystem::directory_iterator(dir)) {
            std::string name = e.path().filename().string();
            if (name.rfind("zevlon7-mentes", 0) == 0) copies.push_back(name);
        }
        std::sort(copies.begin(), copies.end());
        std::vector<std::string> expected;
        if (c.earlierCopy) expected.push_back("zevlon7-mentes.dat");
        if (c.copy) expected.push_back(c.copy);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(copies, expected);
        if (c.earlierCopy) {
            EXPECT_EQ(readFile(dir + "/zevlon7-mentes.dat"), earlier);
        }
        if (c.copy) {
            EXPECT_EQ(readFile(dir + "/" + c.copy), editedTable());
        }
        if (c.end == End::closedTerminal) continue;
        const std::string said = "zevlon7:anemmentettprogramokkimentve:" + dir + "/" + (c.copy ? c.copy : "");
        EXPECT_EQ(screenText(p.screen.lastScreen).find(said) != std::string::npos, c.copy != nullptr)
            << p.screen.dump();
    }
}

std::vector<std::string> rescueCopiesIn(const std::string& dir) {
    std::vector<std::string> copies;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        std::string name = e.path().filename().string();
        if (name.rfind("zevlon7-mentes", 0) == 0) copies.push_back(name);
    }
    return copies;
}

// How a launcher, a shell or a service manager may have started the program.
struct StartState {
    const char* name;
    const char* what;
    const char* streams;   // redirections of the program's standard streams
    const char* launcher;  // the arguments of inherited_start; empty for none
    bool refused = false;  // without a terminal on both standard input and output the program does not start
    bool hangUpsIgnored = false;
};

// One end of one start: the program ends (or, for a hang-up the user asked to ignore, goes on until
// its terminal is closed), the copy is the typed table, and not a byte reaches the unit.
struct StartRun {
    const StartState& state;
    End end;
    bool edited;
    std::string dir, unitState;
    UnitProcess unit;
    WatchedProgram program;
    StartRun(const StartState& s, End e, bool ed, const std::string& name)
        : state(s), end(e), edited(ed), dir(WatchedProgram::workDir(name)),
          unitState(freshWorkDir("unit-" + name) + "/unit.state"), unit({"--no-pacing", "--state", unitState}),
          program(dir, unit.device(), s.streams,
                  *s.launcher ? std::string(INHERITED_START) + " " + s.launcher + " --" : std::string()) {}
};

const StartState startStates[] = {
    {"HangUpsHeld", "SIGHUP held back", "", "block=1"},
    {"TermHeld", "SIGTERM held back", "", "block=15"},
    {"InterruptHeld", "SIGINT held back", "", "block=2"},
    {"AllHeld", "every signal held back", "", "block=1 block=2 block=3 block=10 block=15 block=28 block=30"},
    {"HangUpsIgnored", "SIGHUP ignored", "", "ignore=1", false, true},
    {"ErrorClosed", "standard error closed", "2>&-", ""},
    {"InputClosed", "standard input closed", "0<&-", "", true},
    {"OutputClosed", "standard output closed", "1>&-", "", true},
};

void PrintTo(const StartState& s, std::ostream* os) { *os << s.what; }

class StartStates : public testing::TestWithParam<StartState> {};

TEST_P(StartStates, EachEndEndsTheProgramRescuesWhatWasTypedAndSendsTheUnitNothing) {
    const StartState& state = GetParam();
    // The ends of one start side by side, so that a program that goes round shows at once.
    std::vector<std::unique_ptr<StartRun>> runs;
    for (End end : {End::sighup, End::sigterm, End::closedTerminal}) {
        for (bool edited : {false, true}) {
            if (state.refused && (end != End::sigterm || edited)) continue;
            runs.push_back(std::make_unique<StartRun>(
                state, end, edited, std::string("start-") + state.name + "-" + std::to_string(runs.size())));
        }
    }
    for (auto& run : runs) {
        ASSERT_EQ(run->unit.device().rfind("/dev/", 0), 0u) << run->unit.device();
        WatchedProgram& p = run->program;
        if (state.refused) {
            EXPECT_EQ(p.screen.waitExit(), 2) << p.screen.dump();
            EXPECT_TRUE(p.screen.waitForText("terminál kell")) << p.screen.dump();
            continue;
        }
        ASSERT_TRUE(p.started()) << p.screen.dump();
        if (run->edited)
            for (const std::string& k : editKeys) p.screen.keys(k);
    }
    for (auto& run : runs) {
        if (run->edited) {
            ASSERT_TRUE(run->program.screen.waitFor(editShown)) << run->program.screen.dump();
        }
    }
    for (auto& run : runs) {
        if (state.refused) continue;
        const std::string what = std::string(run->edited ? "edited, " : "unchanged, ") +
                                 (run->end == End::sighup    ? "SIGHUP"
                                  : run->end == End::sigterm ? "SIGTERM"
                                                             : "the terminal closed");
        SCOPED_TRACE(what);
        WatchedProgram& p = run->program;
        const pid_t pid = p.pid();
        ASSERT_GT(pid, 1);
        switch (run->end) {
        case End::sighup: kill(pid, SIGHUP); break;
        case End::sigterm: kill(pid, SIGTERM); break;
        default: p.screen.closeTerminal(); break;
        }
        if (run->end == End::sighup && state.hangUpsIgnored) {
            // Nothing changes: the program still takes keys. Its terminal closed, its input ends.
            p.screen.keys("Escape");
            ASSERT_TRUE(p.screen.waitFor([](auto& rows) { return !onScreen(rows, "Programtáblázat"); }));
            p.screen.keys("M-s");
            ASSERT_TRUE(p.screen.waitForText("Készítö")) << p.screen.dump();
            EXPECT_TRUE(rescueCopiesIn(run->dir).empty());
            p.screen.closeTerminal();
        }
        ASSERT_TRUE(gone(pid)) << "the program did not end";
        if (run->end != End::closedTerminal && !(run->end == End::sighup && state.hangUpsIgnored)) {
            EXPECT_EQ(p.screen.waitExit(), 128 + (run->end == End::sighup ? SIGHUP : SIGTERM));
            EXPECT_TRUE(p.modesRestored());
        }
        const std::vector<std::string> copies = rescueCopiesIn(run->dir);
        if (run->edited) {
            ASSERT_EQ(copies, std::vector<std::string>{"zevlon7-mentes.dat"});
            EXPECT_EQ(readFile(run->dir + "/zevlon7-mentes.dat"), editedTable());
        } else {
            EXPECT_TRUE(copies.empty());
        }
    }
    // Whatever the program said went to the user, none of it down the line.
    for (auto& run : runs) EXPECT_EQ(run->unit.nextLine(&run == &runs.front() ? 300 : 0), "") << "the unit got bytes";
}

INSTANTIATE_TEST_SUITE_P(RescueCopy, StartStates, testing::ValuesIn(startStates),
                         [](const testing::TestParamInfo<StartState>& info) { return info.param.name; });

}  // namespace
