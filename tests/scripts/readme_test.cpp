// What README.md says of setting up: every package scripts/packages lists, with what needs it, and
// every locale scripts/setup generates; and its try-out keeps the simulated unit's log off the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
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

namespace {
// The quoted names on the lines of scripts/check-layers from `start` up to the closing bracket.
std::vector<std::string> quotedNames(const std::string& start, size_t every) {
    std::vector<std::string> names;
    bool in = false;
    for (const std::string& line : lines(readFile(source + "/scripts/check-layers"))) {
        if (line.rfind(start, 0) == 0) in = true;
        if (!in) continue;
        size_t n = 0;
        for (size_t at = line.find('"'); at != std::string::npos; at = line.find('"', at + 1)) {
            size_t end = line.find('"', at + 1);
            if (n++ % every == 0) names.push_back(line.substr(at + 1, end - at - 1) + "/");
            at = end;
        }
        if (line.find(']') != std::string::npos) break;
    }
    return names;
}

// The first column of each row of the table headed `header` in "Where things are".
std::vector<std::string> tableFolders(const std::string& header) {
    std::vector<std::string> folders;
    bool in = false;
    for (const std::string& line : section("## Where things are")) {
        if (line.rfind("| " + header + " |", 0) == 0) in = true;
        else if (in && line.rfind("| `", 0) == 0) folders.push_back(line.substr(3, line.find('`', 3) - 3));
        else if (in && line.rfind("|---", 0) != 0) break;
    }
    return folders;
}
}  // namespace

// The folder tables of "Where things are" are the layer check's rule, in its order, and every folder
// that holds code is in them.
TEST(Readme, TheFolderTablesFollowTheLayersAndTheTree) {
    const std::vector<std::string> core = tableFolders("core, lowest first"),
                                   views = tableFolders("views, lowest first");
    ASSERT_FALSE(core.empty() || views.empty());
    EXPECT_EQ(core, quotedNames("CORE = [", 1));
    EXPECT_EQ(views, quotedNames("VIEWS = [", 2));
    std::vector<std::string> inTables = core;
    inTables.insert(inTables.end(), views.begin(), views.end());
    for (const char* top : {"text", "ui", "conventions", "programs", "device", "cli", "app"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(source + "/" + top)) {
            const std::string ext = entry.path().extension();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            const std::string folder = std::filesystem::relative(entry.path().parent_path(), source).string() + "/";
            EXPECT_NE(std::find(inTables.begin(), inTables.end(), folder), inTables.end()) << folder;
        }
    }
}
