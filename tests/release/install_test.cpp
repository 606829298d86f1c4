// cmake --install --strip into a prefix of its own: the files a user gets, and the installed program
// working from a folder of the user's.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/release/release_support.h"
#include "tests/support/tmux_screen.h"

namespace fs = std::filesystem;

namespace {
fs::path installInto(const std::string& name) {
    fs::path prefix = freshWorkDir(name);
    CommandResult r = runCommand("cmake --install " + shellQuote(ZEVLON7_BUILD_ROOT) + " --strip --prefix " +
                                 shellQuote(prefix.string()));
    EXPECT_EQ(r.status, 0) << r.output;
    return prefix;
}

// The help text a fresh help file shows, compiled by the build's own help compiler into `path`.
bool compileHelp(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::path source = path.string() + ".txt";
    std::ofstream(source) << ".topic Sajat=0\n" << text << "\n";
    return runCommand(shellQuote(ZEVLON7_HELPC) + " " + shellQuote(source.string()) + " " + shellQuote(path.string()))
               .status == 0;
}

bool executable(const fs::path& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IXOTH) && (st.st_mode & S_IROTH);
}

// Waits until no row shows `text`.
bool gone(TmuxScreen& screen, const std::string& text) {
    return screen.waitFor([&](auto& rows) {
        for (auto& r : rows)
            if (r.find(text) != std::string::npos) return false;
        return true;
    });
}
}  // namespace

TEST(Install, PutsEachFileInItsPlaceStrippedAndNothingElse) {
    fs::path prefix = installInto("install-files");
    EXPECT_EQ(filesBelow(prefix), (std::set<std::string>{
                                      "bin/zevlon7",
                                      "bin/zevlon7-helpc",
                                      "bin/zevlon7-unit",
                                      "share/man/man1/zevlon7-helpc.1",
                                      "share/man/man1/zevlon7-unit.1",
                                      "share/man/man1/zevlon7.1",
                                      "share/zevlon7/zevlon7.hlp",
                                  }));
    for (const char* program : {"bin/zevlon7", "bin/zevlon7-unit", "bin/zevlon7-helpc"}) {
        EXPECT_TRUE(executable(prefix / program)) << program;
        EXPECT_EQ(unstrippedSections(prefix / program, {" .symtab ", " .debug_info "}), std::set<std::string>{})
            << program;
    }
    std::string help = fileBytes(prefix / "share/zevlon7/zevlon7.hlp");
    EXPECT_FALSE(help.empty());
    EXPECT_EQ(help, fileBytes(ZEVLON7_HELP_FILE));
    CommandResult unit = runCommand(shellQuote((prefix / "bin/zevlon7-unit").string()) + " --help");
    EXPECT_EQ(unit.status, 0);
    EXPECT_NE(unit.output.find("--link PATH"), std::string::npos) << unit.output;
    fs::remove_all(prefix);
}

// Started in a folder of the user's far from the prefix, F1 shows the installed help; a help file
// the user puts into the folder is the one shown from then on, as the folder's comes first.
TEST(Install, TheProgramFindsItsInstalledHelpFromAnyFolderAndTheFoldersOwnFirst) {
    fs::path prefix = installInto("install-run");
    fs::path work = freshWorkDir("install-run-kert");
    std::ofstream(work / "zevlon7.cfg") << "Soros port: COM1";
    {
        TmuxScreen screen((prefix / "bin/zevlon7").string(), work.string(),
                          {{"ZEVLON7_PORTS", (work / "com1").string()}});
        ASSERT_TRUE(screen.waitForText("F10-Kilépés")) << screen.dump();
        screen.keys("F1");
        ASSERT_TRUE(screen.waitForText("kapcsolóóra programozó")) << screen.dump();
        screen.keys("Escape");
        ASSERT_TRUE(gone(screen, "kapcsolóóra")) << screen.dump();

        ASSERT_TRUE(compileHelp(work / "zevlon7.hlp", "A kert saját súgója"));
        screen.keys("F1");
        ASSERT_TRUE(screen.waitForText("A kert saját súgója")) << screen.dump();
        screen.keys("Escape");
        ASSERT_TRUE(gone(screen, "A kert saját súgója")) << screen.dump();
        screen.keys("F10");
        EXPECT_EQ(screen.waitExit(), 0) << screen.dump();
    }
    fs::remove_all(prefix);
    fs::remove_all(work);
}
