// The manual pages as they are installed: clean for mandoc's lint and for man's warnings, and their
// examples of the simulated unit in the background keep its log off the terminal.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/release/release_support.h"
#include "tests/support/requirements.h"

namespace {
const char* const pages[] = {"zevlon7.1", "zevlon7-unit.1", "zevlon7-helpc.1"};

std::string page(const char* name) { return std::string(ZEVLON7_MAN_DIR) + "/" + name; }
}  // namespace

TEST(ManualPages, MandocsLintFindsNothingToWarnAbout) {
    requireProgram("mandoc", "mandoc");
    for (const char* name : pages) {
        CommandResult lint = runCommand("mandoc -Tlint -W warning " + shellQuote(page(name)));
        EXPECT_EQ(lint.status, 0) << name;
        EXPECT_EQ(lint.output, "") << name;
    }
}

TEST(ManualPages, ManShowsThemWithoutAWarning) {
    requireProgram("man", "man-db");
    for (const char* name : pages) {
        CommandResult warnings =
            runCommand("MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l " + shellQuote(page(name)) + " >/dev/null");
        EXPECT_EQ(warnings.status, 0) << name;
        EXPECT_EQ(warnings.output, "") << name;
    }
}

// An example that starts zevlon7-unit with & beside the program sends its exchanges to a file: their
// lines would otherwise be printed over the program's screen in the same terminal.
TEST(ManualPages, TheUnitStartedInTheBackgroundLogsToAFile) {
    int examples = 0;
    for (const char* name : pages) {
        std::istringstream in(fileBytes(page(name)));
        for (std::string line; std::getline(in, line);) {
            if (line.find("zevlon7\\-unit ") == std::string::npos || line.find(" &") == std::string::npos) continue;
            ++examples;
            EXPECT_NE(line.find("\\-\\-log "), std::string::npos) << name << ": " << line;
        }
    }
    EXPECT_GE(examples, 2);
}
