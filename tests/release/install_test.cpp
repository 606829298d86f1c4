// cmake --install into a prefix of its own: the files a user gets, and the installed program working.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/release/release_support.h"
#include "tests/support/tmux_screen.h"

namespace fs = std::filesystem;

namespace {
fs::path installInto(const std::string& name) {
    fs::path prefix = freshWorkDir(name);
    CommandResult r =
        runCommand("cmake --install " + shellQuote(ZEVLON7_BUILD_ROOT) + " --prefix " + shellQuote(prefix.string()));
    EXPECT_EQ(r.status, 0) << r.output;
    return prefix;
}

bool executable(const fs::path& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IXOTH) && (st.st_mode & S_IROTH);
}
}  // namespace

TEST(Install, PutsTheProgramsTheHelpFileAndTheManualPagesInTheirPlacesAndNothingElse) {
    fs::path prefix = installInto("install-files");
    EXPECT_EQ(filesBelow(prefix), (std::set<std::string>{
                                      "bin/zevlon7",
                                      "bin/zevlon7-unit",
                                      "share/man/man1/zevlon7-unit.1",
                                      "share/man/man1/zevlon7.1",
                                      "share/zevlon7/zevlon7.hlp",
                                  }));
    EXPECT_TRUE(executable(prefix / "bin/zevlon7"));
    EXPECT_TRUE(executable(prefix / "bin/zevlon7-unit"));
    std::string help = fileBytes(prefix / "share/zevlon7/zevlon7.hlp");
    EXPECT_FALSE(help.empty());
    EXPECT_EQ(help, fileBytes(ZEVLON7_HELP_FILE));
    for (const char* page : {"zevlon7.1", "zevlon7-unit.1"})
        EXPECT_EQ(fileBytes(prefix / "share/man/man1" / page), fileBytes(fs::path(ZEVLON7_SOURCE_ROOT) / "man" / page))
            << page;
    CommandResult unit = runCommand(shellQuote((prefix / "bin/zevlon7-unit").string()) + " --help");
    EXPECT_EQ(unit.status, 0);
    EXPECT_NE(unit.output.find("--link PATH"), std::string::npos) << unit.output;
    fs::remove_all(prefix);
}

// The way the manual says to start it: a folder of its own with the help file copied in.
TEST(Install, TheInstalledProgramShowsTheCopiedHelpFileAndEndsWithZero) {
    fs::path prefix = installInto("install-run");
    fs::path work = prefix / "kert";
    fs::create_directories(work);
    fs::copy_file(prefix / "share/zevlon7/zevlon7.hlp", work / "zevlon7.hlp");
    std::ofstream(work / "zevlon7.cfg") << "Soros port: COM1";
    {
        TmuxScreen screen((prefix / "bin/zevlon7").string(), work.string(),
                          {{"ZEVLON7_PORTS", (work / "com1").string()}});
        ASSERT_TRUE(screen.waitForText("F10-Kilépés")) << screen.dump();
        screen.keys("F1");
        ASSERT_TRUE(screen.waitForText("kapcsolóóra programozó")) << screen.dump();
        screen.keys("Escape");
        ASSERT_TRUE(screen.waitFor([](auto& rows) {
            for (auto& r : rows)
                if (r.find("kapcsolóóra") != std::string::npos) return false;
            return true;
        })) << screen.dump();
        screen.keys("F10");
        EXPECT_EQ(screen.waitExit(), 0) << screen.dump();
    }
    fs::remove_all(prefix);
}
