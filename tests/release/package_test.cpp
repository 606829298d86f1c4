// The Debian package that cpack builds: its control fields, its files, lintian's verdict, and the
// package unpacked into a scratch root with its program run from another folder. Nothing is
// installed on this machine.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <vector>

#include "tests/release/release_support.h"
#include "tests/support/tmux_screen.h"

namespace fs = std::filesystem;

namespace {
const std::string version = ZEVLON7_VERSION;

std::string trimmed(std::string s) {
    size_t a = s.find_first_not_of(" \t\n"), b = s.find_last_not_of(" \t\n");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The value of a field in `dpkg-deb -f` output, and the lines that continue it.
std::vector<std::string> controlField(const std::string& control, const std::string& name) {
    std::vector<std::string> value;
    bool in = false;
    for (const std::string& line : lines(control)) {
        if (in && !line.empty() && line[0] == ' ') value.push_back(line);
        else if ((in = line.rfind(name + ": ", 0) == 0)) value.push_back(line.substr(name.size() + 2));
    }
    return value;
}

// "libc6 (>= 2.34), libtinfo6 (>= 6)" gives libc6 and libtinfo6.
std::set<std::string> packageNames(const std::string& depends) {
    std::set<std::string> names;
    std::istringstream in(depends);
    for (std::string item; std::getline(in, item, ',');) {
        std::string t = trimmed(item);
        names.insert(t.substr(0, t.find_first_of(" (")));
    }
    return names;
}

std::string unzipped(const fs::path& file) { return runCommand("gzip -dc " + shellQuote(file.string())).output; }

struct Package {
    fs::path dir;
    fs::path deb;
    fs::path root;  // the package unpacked, once unpack() has run
    void unpack() {
        root = dir / "root";
        CommandResult x = runCommand("dpkg-deb -x " + shellQuote(deb.string()) + " " + shellQuote(root.string()));
        EXPECT_EQ(x.status, 0) << x.output;
    }
};
}  // namespace

class DebianPackage : public ::testing::Test {
protected:
    void SetUp() override {
        if (!haveProgram("dpkg-deb")) GTEST_SKIP() << "dpkg-deb is not installed";
        p.dir = freshWorkDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        CommandResult r =
            runCommand("cpack --config " + shellQuote(std::string(ZEVLON7_BUILD_ROOT) + "/CPackConfig.cmake") +
                       " -G DEB -B " + shellQuote(p.dir.string()));
        ASSERT_EQ(r.status, 0) << r.output;
        for (auto& e : fs::directory_iterator(p.dir))
            if (e.path().extension() == ".deb") p.deb = e.path();
        ASSERT_FALSE(p.deb.empty()) << "no .deb in " << p.dir;
    }
    void TearDown() override {
        if (!p.dir.empty()) fs::remove_all(p.dir);
    }
    Package p;
};

TEST_F(DebianPackage, NamesItsMaintainerItsVersionAndTheLibrariesPackagesAndDescribesItself) {
    CommandResult control = runCommand("dpkg-deb -f " + shellQuote(p.deb.string()));
    ASSERT_EQ(control.status, 0) << control.output;
    auto field = [&](const char* name) {
        auto v = controlField(control.output, name);
        return v.empty() ? std::string() : v[0];
    };
    EXPECT_EQ(field("Package"), "zevlon7");
    EXPECT_EQ(field("Version"), version);
    EXPECT_EQ(field("Architecture"), trimmed(runCommand("dpkg --print-architecture").output));
    EXPECT_EQ(field("Maintainer"), ZEVLON7_MAINTAINER);
    std::set<std::string> depends = packageNames(field("Depends"));
    for (const char* needed : {"libc6", "libgcc-s1", "libncursesw6", "libstdc++6", "libtinfo6"})
        EXPECT_TRUE(depends.count(needed)) << needed << " missing from: " << field("Depends");
    // Every name is a real package: this machine has each of them, since the program runs here.
    for (const std::string& d : depends) EXPECT_EQ(runCommand("dpkg-query -W " + shellQuote(d)).status, 0) << d;

    // A short line, then a long description wrapped within 80 columns with " ." between paragraphs.
    std::vector<std::string> description = controlField(control.output, "Description");
    ASSERT_GE(description.size(), 4u) << control.output;
    EXPECT_LE(description[0].size(), 80u);
    for (size_t i = 1; i < description.size(); ++i) {
        EXPECT_LE(description[i].size(), 80u) << description[i];
        EXPECT_NE(trimmed(description[i]), "") << "an empty line in the description";
    }
}

TEST_F(DebianPackage, HoldsTheProgramsTheHelpFileTheManualPagesTheCopyrightAndTheChangelog) {
    CommandResult list = runCommand("dpkg-deb -c " + shellQuote(p.deb.string()));
    ASSERT_EQ(list.status, 0) << list.output;
    // Lines read "-rwxr-xr-x root/root 123 2026-01-01 00:00 ./usr/bin/zevlon7".
    std::map<std::string, std::string> files;  // path to mode and owner
    std::set<std::string> folderModes;
    for (const std::string& line : lines(list.output)) {
        std::istringstream fields(line);
        std::string mode, owner, size, date, time, path;
        fields >> mode >> owner >> size >> date >> time >> path;
        if (mode.empty()) continue;
        if (mode[0] == 'd') folderModes.insert(mode + " " + owner);
        else files[path] = mode + " " + owner;
    }
    EXPECT_EQ(files, (std::map<std::string, std::string>{
                         {"./usr/bin/zevlon7", "-rwxr-xr-x root/root"},
                         {"./usr/bin/zevlon7-helpc", "-rwxr-xr-x root/root"},
                         {"./usr/bin/zevlon7-unit", "-rwxr-xr-x root/root"},
                         {"./usr/share/doc/zevlon7/changelog.gz", "-rw-r--r-- root/root"},
                         {"./usr/share/doc/zevlon7/copyright", "-rw-r--r-- root/root"},
                         {"./usr/share/lintian/overrides/zevlon7", "-rw-r--r-- root/root"},
                         {"./usr/share/man/man1/zevlon7-helpc.1.gz", "-rw-r--r-- root/root"},
                         {"./usr/share/man/man1/zevlon7-unit.1.gz", "-rw-r--r-- root/root"},
                         {"./usr/share/man/man1/zevlon7.1.gz", "-rw-r--r-- root/root"},
                         {"./usr/share/zevlon7/zevlon7.hlp", "-rw-r--r-- root/root"},
                     }));
    EXPECT_EQ(folderModes, std::set<std::string>{"drwxr-xr-x root/root"});

    p.unpack();
    fs::path doc = p.root / "usr/share/doc/zevlon7";
    EXPECT_EQ(fileBytes(p.root / "usr/share/zevlon7/zevlon7.hlp"), fileBytes(ZEVLON7_HELP_FILE));
    for (const char* program : {"usr/bin/zevlon7", "usr/bin/zevlon7-unit", "usr/bin/zevlon7-helpc"})
        EXPECT_EQ(unstrippedSections(p.root / program), std::set<std::string>{}) << program;
    for (const fs::path& gz :
         {doc / "changelog.gz", p.root / "usr/share/man/man1/zevlon7.1.gz",
          p.root / "usr/share/man/man1/zevlon7-unit.1.gz", p.root / "usr/share/man/man1/zevlon7-helpc.1.gz"})
        EXPECT_TRUE(bestGzipWithoutNameOrTime(fileBytes(gz))) << gz << " is not as gzip -9n makes it";
    // The changelog's latest entry and the pages' headers carry the version of the build.
    EXPECT_EQ(lines(unzipped(doc / "changelog.gz"))[0], "zevlon7 (" + version + ") unstable; urgency=medium");
    for (const char* page : {"zevlon7.1.gz", "zevlon7-unit.1.gz", "zevlon7-helpc.1.gz"})
        EXPECT_NE(lines(unzipped(p.root / "usr/share/man/man1" / page))[0].find("\"zevlon7 " + version + "\""),
                  std::string::npos)
            << page;

    // The machine-readable copyright: the Expat licence, its text and holders those of LICENSE.
    std::vector<std::string> copyright = lines(fileBytes(doc / "copyright"));
    std::vector<std::string> licence = lines(fileBytes(fs::path(ZEVLON7_SOURCE_ROOT) / "LICENSE"));
    ASSERT_GE(licence.size(), 3u);
    ASSERT_EQ(copyright.size(), 6 + licence.size() - 2);
    EXPECT_EQ(copyright[0], "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/");
    EXPECT_EQ(copyright[3], "Files: *");
    EXPECT_EQ("Copyright (c) " + copyright[4].substr(std::string("Copyright: ").size()), licence[0]);
    EXPECT_EQ(copyright[5], "License: Expat");
    for (size_t i = 2; i < licence.size(); ++i)
        EXPECT_EQ(copyright[6 + i - 2], licence[i].empty() ? " ." : " " + licence[i]);
}

// No error, no warning, nor any other tag that lintian shows with every level on, save those the
// package overrides, each with a comment line above it that gives the reason.
TEST_F(DebianPackage, LintianFindsNothingThatIsNotOverriddenWithAReason) {
    if (!haveProgram("lintian")) GTEST_SKIP() << "lintian is not installed (scripts/setup installs it)";
    if (!ZEVLON7_HARDENED) GTEST_SKIP() << "not a hardened release build, which lintian would rightly flag";
    CommandResult lint = runCommand("lintian --fail-on error,warning,info,pedantic,experimental -I -E --pedantic " +
                                    shellQuote(p.deb.string()));
    std::vector<std::string> tags;
    for (const std::string& line : lines(lint.output))
        if (line.size() > 2 && line[1] == ':' && std::string("EWIPXO").find(line[0]) != std::string::npos)
            tags.push_back(line);
    EXPECT_EQ(tags, std::vector<std::string>{}) << lint.output;
    EXPECT_EQ(lint.status, 0) << lint.output;

    std::vector<std::string> overrides =
        lines(fileBytes(fs::path(ZEVLON7_SOURCE_ROOT) / "packaging/lintian-overrides"));
    for (size_t i = 0; i < overrides.size(); ++i) {
        if (overrides[i].empty() || overrides[i][0] == '#') continue;
        EXPECT_TRUE(i > 0 && overrides[i - 1].rfind("# ", 0) == 0) << "no reason above: " << overrides[i];
    }
}

// As a user has it after apt-get install, but in a scratch root and run from a folder of its own.
TEST_F(DebianPackage, UnpackedItsProgramShowsItsHelpFromAnotherFolderAndItsPagesRenderCleanly) {
    p.unpack();
    fs::path work = p.dir / "kert";
    fs::create_directories(work);
    std::ofstream(work / "zevlon7.cfg") << "Soros port: COM1";
    {
        TmuxScreen screen((p.root / "usr/bin/zevlon7").string(), work.string(),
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
    CommandResult unit = runCommand("cd " + shellQuote(work.string()) + " && " +
                                    shellQuote((p.root / "usr/bin/zevlon7-unit").string()) + " --version");
    EXPECT_EQ(unit.status, 0);
    EXPECT_EQ(unit.output, "zevlon7-unit " + version + "\n");

    if (!haveProgram("man")) GTEST_SKIP() << "man is not installed (package man-db)";
    for (const char* page : {"zevlon7.1.gz", "zevlon7-unit.1.gz", "zevlon7-helpc.1.gz"}) {
        std::string path = shellQuote((p.root / "usr/share/man/man1" / page).string());
        // Warnings go to the error output alone; the page itself must come out too.
        CommandResult warnings = runCommand("MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l " + path + " >/dev/null");
        EXPECT_EQ(warnings.status, 0) << page;
        EXPECT_EQ(warnings.output, "") << page;
        std::string shown = runCommand("MANWIDTH=80 LC_ALL=C.UTF-8 man -l " + path + " 2>/dev/null").output;
        EXPECT_NE(shown.find("NAME"), std::string::npos) << page;
        EXPECT_NE(shown.find("zevlon7 " + version), std::string::npos) << page;
    }
}

// The program's --version, with no terminal and no input, prints its name and the project's version.
TEST_F(DebianPackage, UnpackedItsProgramTellsItsVersion) {
    p.unpack();
    CommandResult r =
        runCommand("cd " + shellQuote(p.dir.string()) + " && timeout 10 " +
                   shellQuote((p.root / "usr/bin/zevlon7").string()) + " --version </dev/null 2>/dev/null");
    EXPECT_EQ(r.status, 0);
    std::vector<std::string> out = lines(r.output);
    ASSERT_FALSE(out.empty()) << r.output;
    EXPECT_EQ(out[0].substr(out[0].rfind(' ') + 1), version) << r.output;
    EXPECT_EQ(out[0].rfind("zevlon7", 0), 0u) << r.output;
}
