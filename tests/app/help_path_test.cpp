// Which help file F1 opens: the working directory's, else the one installed beside the program.
#include <gtest/gtest.h>
#include <unistd.h>

#include "app/help_path.h"
#include "tests/support/test_files.h"

namespace fs = std::filesystem;

namespace {
// An install prefix with the program in bin/ and a working directory of the user's, entered.
class HelpPath : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(prefix.path() / "bin");
        fs::create_directories(prefix.path() / "kert");
        ASSERT_EQ(chdir((prefix.path() / "kert").c_str()), 0);
    }
    void TearDown() override { fs::current_path(before); }

    TempDir prefix;
    fs::path before = fs::current_path();
    fs::path executable = prefix.path() / "bin" / "zevlon7";
    fs::path installed = prefix.path() / "share" / "zevlon7" / "zevlon7.hlp";
};
}  // namespace

TEST_F(HelpPath, TheWorkingDirectorysFileComesFirstThenTheInstalledOne) {
    struct Case {
        bool inWorkDir;
        bool installedCopy;
        std::string want;  // "installed" for the installed copy
    };
    const Case cases[] = {
        {true, true, "zevlon7.hlp"},
        {true, false, "zevlon7.hlp"},
        {false, true, "installed"},
        {false, false, "zevlon7.hlp"},  // opening it fails with the design's message
    };
    for (const Case& c : cases) {
        std::error_code ignored;
        fs::remove("zevlon7.hlp", ignored);
        fs::remove(installed, ignored);
        if (c.inWorkDir) writeFile("zevlon7.hlp", "here");
        if (c.installedCopy) writeFile(installed.string(), "installed");
        std::string want = c.want == "installed" ? installed.string() : c.want;
        EXPECT_EQ(helpFilePath(executable), want) << "work dir " << c.inWorkDir << ", installed " << c.installedCopy;
    }
}

TEST_F(HelpPath, AnyPrefixHasItsOwnCopyAndAnUnknownProgramFileHasNone) {
    EXPECT_EQ(installedHelpFile("/opt/zv/bin/zevlon7"), fs::path("/opt/zv/share/zevlon7/zevlon7.hlp"));
    EXPECT_EQ(installedHelpFile("/usr/bin/zevlon7"), fs::path("/usr/share/zevlon7/zevlon7.hlp"));
    EXPECT_EQ(installedHelpFile(""), fs::path());
    writeFile(installed.string(), "installed");
    EXPECT_EQ(helpFilePath(""), "zevlon7.hlp");
}
