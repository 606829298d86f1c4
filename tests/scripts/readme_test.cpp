// What README.md says of setting up: every package scripts/packages lists, with what needs it, and
// every locale scripts/setup generates; and its try-out keeps the simulated unit's log off the screen.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "tests/support/test_files.h"

namespace {
const std::string source = ZEVLON7_SOURCE_ROOT;

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The lines of README.md under `heading` (a whole heading line), up to the next heading.
std::vector<std::string> section(const std::string& heading) {
    std::vector<std::string> out;
    bool in = false;
    for (const std::string& line : lines(readFile(source + "/README.md"))) {
        if (line.rfind("#", 0) == 0) in = line == heading;
        else if (in) out.push_back(line);
    }
    return out;
}

std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}
}  // namespace

// The table of the packages is scripts/packages row for row: the name, who needs it, and why.
TEST(Readme, NamesEveryPackageSetupInstallsWithWhatNeedsIt) {
    std::vector<std::string> listed, shown;
    for (const std::string& line : lines(readFile(source + "/scripts/packages"))) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> w = words(line);
        ASSERT_GE(w.size(), 3u) << line;
        std::string why;
        for (size_t i = 2; i < w.size(); ++i) why += (i > 2 ? " " : "") + w[i];
        listed.push_back("`" + w[0] + "` | " + w[1] + " | " + why);
    }
    for (const std::string& line : section("### What scripts/setup installs"))
        if (line.rfind("| `", 0) == 0 && line.size() > 4) shown.push_back(line.substr(2, line.size() - 4));
    EXPECT_EQ(shown, listed);
}

TEST(Readme, NamesEveryLocaleSetupGenerates) {
    std::string text;
    for (const std::string& line : section("### What scripts/setup installs")) text += line + "\n";
    std::string setup = readFile(source + "/scripts/setup");
    size_t start = setup.find("locales=\"");
    ASSERT_NE(start, std::string::npos);
    std::string list = setup.substr(start + 9, setup.find('"', start + 9) - start - 9);
    std::vector<std::string> names = words(list);
    ASSERT_FALSE(names.empty());
    for (const std::string& entry : names) {
        std::string name = entry.substr(0, entry.find(':'));
        EXPECT_NE(text.find("`" + name + "`"), std::string::npos) << name;
    }
}

TEST(Readme, TheUnitStartedInTheBackgroundLogsToAFile) {
    int examples = 0;
    for (const std::string& line : lines(readFile(source + "/README.md"))) {
        if (line.find("zevlon7-unit ") == std::string::npos || line.find(" &") == std::string::npos) continue;
        ++examples;
        EXPECT_NE(line.find("--log "), std::string::npos) << line;
    }
    EXPECT_GE(examples, 2);
}
