// Unsaved edits outlive the end of the program: a hang-up, an end of input or SIGTERM writes the table
// to a rescue copy in the working directory first, and standard error names it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <thread>

#include "programs/program_file.h"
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
    for (int i = 0; i < 500; ++i) {
        if (kill(pid, 0) != 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

enum class End { closedTerminal, sigterm, sigint };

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
        {"SIGINT", End::sigint, true, false, nullptr, 128 + SIGINT},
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

}  // namespace
