// The Debian packages that dpkg-buildpackage makes from the tree (the ctest fixtures Package.Build and
// Package.BuildWithoutTests): their control fields, their files, lintian's verdict on the upload, the
// build without tests giving the same bytes, the package unpacked into a scratch root with its program
// run from another folder, and autopkgtest's tests of the package installed on this machine.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <vector>

#include "tests/release/release_support.h"
#include "tests/support/requirements.h"
#include "tests/support/tmux_screen.h"

namespace fs = std::filesystem;

namespace {

std::string trimmed(std::string s) {
    size_t a = s.find_first_not_of(" \t\n"), b = s.find_last_not_of(" \t\n");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

std::string trimmedOutput(const std::string& command) { return trimmed(runCommand(command).output); }

const fs::path source = ZEVLON7_SOURCE_ROOT;

std::string changelogField(const char* name) {
    return trimmedOutput("dpkg-parsechangelog -l " + shellQuote((source / "debian/changelog").string()) + " -S " +
                         name);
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

// The files of one build: the upload's .changes, the source package and the binary packages.
struct Build {
    fs::path dir;
    std::string version, arch;
    fs::path file(const std::string& suffix) const { return dir / ("zevlon7" + suffix); }
    fs::path changes() const { return file("_" + version + "_" + arch + ".changes"); }
    fs::path deb() const { return file("_" + version + "_" + arch + ".deb"); }
    fs::path debugDeb() const { return file("-dbgsym_" + version + "_" + arch + ".deb"); }
    fs::path dsc() const { return file("_" + version + ".dsc"); }
    fs::path origTarball() const { return file("_" + version.substr(0, version.rfind('-')) + ".orig.tar.xz"); }
    fs::path debianTarball() const { return file("_" + version + ".debian.tar.xz"); }
};

Build built(const char* dir) {
    Build b{dir, changelogField("Version"), trimmedOutput("dpkg --print-architecture")};
    if (!fs::exists(b.changes()))
        skipTest("no package in " + b.dir.string() + ": its build (Package.Build*) was skipped or failed");
    return b;
}
}  // namespace

class DebianPackage : public ::testing::Test {
protected:
    void SetUp() override {
        requireProgram("dpkg-deb", "dpkg");
        pkg = built(ZEVLON7_PACKAGE_DIR);
        scratch = freshWorkDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override {
        if (!scratch.empty()) fs::remove_all(scratch);
    }
    // The package unpacked into a scratch root.
    fs::path unpacked() {
        fs::path root = scratch / "root";
        CommandResult x = runCommand("dpkg-deb -x " + shellQuote(pkg.deb().string()) + " " + shellQuote(root.string()));
        EXPECT_EQ(x.status, 0) << x.output;
        return root;
    }
    Build pkg;
    fs::path scratch;
};

// One version number: the changelog's upstream part is the project's, and its revision is Debian's.
// The maintainer is set in debian/control and in the changelog entry's trailer, and the two agree.
TEST_F(DebianPackage, NamesItsMaintainerItsVersionAndTheLibrariesPackagesAndDescribesItself) {
    EXPECT_EQ(pkg.version, std::string(ZEVLON7_VERSION) + "-1");
    CommandResult control = runCommand("dpkg-deb -f " + shellQuote(pkg.deb().string()));
    ASSERT_EQ(control.status, 0) << control.output;
    auto field = [&](const char* name) {
        auto v = controlField(control.output, name);
        return v.empty() ? std::string() : v[0];
    };
    EXPECT_EQ(field("Package"), "zevlon7");
    EXPECT_EQ(field("Version"), pkg.version);
    EXPECT_EQ(field("Architecture"), pkg.arch);
    std::vector<std::string> maintainer = controlField(fileBytes(source / "debian/control"), "Maintainer");
    ASSERT_EQ(maintainer.size(), 1u);
    EXPECT_EQ(field("Maintainer"), maintainer[0]);
    EXPECT_EQ(changelogField("Maintainer"), maintainer[0]);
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
    CommandResult list = runCommand("dpkg-deb -c " + shellQuote(pkg.deb().string()));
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
                         {"./usr/share/doc/zevlon7/changelog.Debian.gz", "-rw-r--r-- root/root"},
                         {"./usr/share/doc/zevlon7/copyright", "-rw-r--r-- root/root"},
                         {"./usr/share/lintian/overrides/zevlon7", "-rw-r--r-- root/root"},
                         {"./usr/share/man/man1/zevlon7-helpc.1.gz", "-rw-r--r-- root/root"},
                         {"./usr/share/man/man1/zevlon7-unit.1.gz", "-rw-r--r-- root/root"},
                         {"./usr/share/man/man1/zevlon7.1.gz", "-rw-r--r-- root/root"},
                         {"./usr/share/zevlon7/zevlon7.hlp", "-rw-r--r-- root/root"},
                     }));
    EXPECT_EQ(folderModes, std::set<std::string>{"drwxr-xr-x root/root"});

    fs::path root = unpacked();
    fs::path doc = root / "usr/share/doc/zevlon7";
    EXPECT_EQ(fileBytes(root / "usr/share/zevlon7/zevlon7.hlp"), fileBytes(ZEVLON7_HELP_FILE));
    for (const char* program : {"usr/bin/zevlon7", "usr/bin/zevlon7-unit", "usr/bin/zevlon7-helpc"})
        EXPECT_EQ(unstrippedSections(root / program), std::set<std::string>{}) << program;
    for (const fs::path& gz :
         {doc / "changelog.Debian.gz", root / "usr/share/man/man1/zevlon7.1.gz",
          root / "usr/share/man/man1/zevlon7-unit.1.gz", root / "usr/share/man/man1/zevlon7-helpc.1.gz"})
        EXPECT_TRUE(bestGzipWithoutNameOrTime(fileBytes(gz))) << gz << " is not as gzip -9n makes it";
    EXPECT_EQ(unzipped(doc / "changelog.Debian.gz"), fileBytes(source / "debian/changelog"));
    for (const char* page : {"zevlon7.1.gz", "zevlon7-unit.1.gz", "zevlon7-helpc.1.gz"})
        EXPECT_NE(lines(unzipped(root / "usr/share/man/man1" / page))[0].find("\"zevlon7 " ZEVLON7_VERSION "\""),
                  std::string::npos)
            << page;
    EXPECT_EQ(fileBytes(doc / "copyright"), fileBytes(source / "debian/copyright"));
}

// debian/copyright is machine-readable (DEP-5): one Expat licence over every file, its text and
// holders those of LICENSE, so that the two cannot drift apart.
TEST_F(DebianPackage, TheCopyrightFileGivesTheLicenceOfLicense) {
    std::vector<std::string> copyright = lines(fileBytes(source / "debian/copyright"));
    std::vector<std::string> licence = lines(fileBytes(source / "LICENSE"));
    ASSERT_GE(licence.size(), 3u);
    ASSERT_EQ(copyright.size(), 8 + licence.size() - 2);
    EXPECT_EQ(copyright[0], "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/");
    EXPECT_EQ(copyright[1], "Upstream-Name: zevlon7");
    EXPECT_EQ(copyright[3], "Files: *");
    EXPECT_EQ("Copyright (c) " + copyright[4].substr(std::string("Copyright: ").size()), licence[0]);
    EXPECT_EQ(copyright[5], "License: Expat");
    EXPECT_EQ(copyright[7], "License: Expat");
    for (size_t i = 2; i < licence.size(); ++i)
        EXPECT_EQ(copyright[8 + i - 2], licence[i].empty() ? " ." : " " + licence[i]);
}

// No error, no warning, nor any other tag that lintian shows with every level on, for the source and
// the binary packages of the upload, save those overridden, each with a comment line above it that
// gives the reason.
TEST_F(DebianPackage, LintianFindsNothingThatIsNotOverriddenWithAReason) {
    requireProgram("lintian", "lintian");
    CommandResult lint = runCommand("lintian --fail-on error,warning,info,pedantic,experimental -I -E --pedantic " +
                                    shellQuote(pkg.changes().string()));
    std::vector<std::string> tags;
    for (const std::string& line : lines(lint.output))
        if (line.size() > 2 && line[1] == ':' && std::string("EWIPXO").find(line[0]) != std::string::npos)
            tags.push_back(line);
    EXPECT_EQ(tags, std::vector<std::string>{}) << lint.output;
    EXPECT_EQ(lint.status, 0) << lint.output;

    for (const char* file : {"debian/zevlon7.lintian-overrides", "debian/source/lintian-overrides"}) {
        std::vector<std::string> overrides = lines(fileBytes(source / file));
        ASSERT_FALSE(overrides.empty()) << file;
        for (size_t i = 0; i < overrides.size(); ++i) {
            if (overrides[i].empty() || overrides[i][0] == '#') continue;
            EXPECT_TRUE(i > 0 && overrides[i - 1].rfind("# ", 0) == 0) << file << ": no reason above " << overrides[i];
        }
    }
}

// Built again without its tests, where GoogleTest and tmux are hidden, in another folder: the same
// bytes, source and binary packages alike, so the build is reproducible and the tests change nothing
// that is shipped.
TEST_F(DebianPackage, BuiltWithoutTestsOrGoogleTestElsewhereItIsTheSameBytes) {
    Build again = built(ZEVLON7_NOCHECK_PACKAGE_DIR);
    for (auto part : {&Build::deb, &Build::debugDeb, &Build::origTarball, &Build::debianTarball}) {
        fs::path first = (pkg.*part)(), second = (again.*part)();
        ASSERT_TRUE(fs::exists(second)) << second;
        EXPECT_TRUE(fileBytes(first) == fileBytes(second)) << first << " and " << second << " differ";
    }
    std::string log = fileBytes(again.dir.string() + ".log");
    EXPECT_NE(log.find("-DBUILD_TESTING=OFF"), std::string::npos) << log;
    EXPECT_EQ(log.find("Found GTest"), std::string::npos) << log;
}

// As a user has it after apt-get install, but in a scratch root and run from a folder of its own.
TEST_F(DebianPackage, UnpackedItsProgramShowsItsHelpFromAnotherFolderAndItsPagesRenderCleanly) {
    fs::path root = unpacked();
    fs::path work = scratch / "kert";
    fs::create_directories(work);
    std::ofstream(work / "zevlon7.cfg") << "Soros port: COM1";
    {
        TmuxScreen screen((root / "usr/bin/zevlon7").string(), work.string(),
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
                                    shellQuote((root / "usr/bin/zevlon7-unit").string()) + " --version");
    EXPECT_EQ(unit.status, 0);
    EXPECT_EQ(unit.output, "zevlon7-unit " ZEVLON7_VERSION "\n");

    requireProgram("man", "man-db");
    for (const char* page : {"zevlon7.1.gz", "zevlon7-unit.1.gz", "zevlon7-helpc.1.gz"}) {
        std::string path = shellQuote((root / "usr/share/man/man1" / page).string());
        // Warnings go to the error output alone; the page itself must come out too.
        CommandResult warnings = runCommand("MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l " + path + " >/dev/null");
        EXPECT_EQ(warnings.status, 0) << page;
        EXPECT_EQ(warnings.output, "") << page;
        std::string shown = runCommand("MANWIDTH=80 LC_ALL=C.UTF-8 man -l " + path + " 2>/dev/null").output;
        EXPECT_NE(shown.find("NAME"), std::string::npos) << page;
        EXPECT_NE(shown.find("zevlon7 " ZEVLON7_VERSION), std::string::npos) << page;
    }
}

// The program's --version, with no terminal and no input, prints its name and the project's version.
TEST_F(DebianPackage, UnpackedItsProgramTellsItsVersion) {
    fs::path root = unpacked();
    CommandResult r = runCommand("cd " + shellQuote(scratch.string()) + " && timeout 10 " +
                                 shellQuote((root / "usr/bin/zevlon7").string()) + " --version </dev/null 2>/dev/null");
    EXPECT_EQ(r.status, 0);
    std::vector<std::string> out = lines(r.output);
    ASSERT_FALSE(out.empty()) << r.output;
    EXPECT_EQ(out[0].substr(out[0].rfind(' ') + 1), ZEVLON7_VERSION) << r.output;
    EXPECT_EQ(out[0].rfind("zevlon7", 0), 0u) << r.output;
}

// debian/tests against the package installed on this machine by autopkgtest's null runner: the
// commands against the installed simulated unit, and the installed program's first screen. The
// package is purged afterwards; a zevlon7 the machine had before is left alone (the test is skipped),
// and runs of this test beside each other take turns.
TEST_F(DebianPackage, AutopkgtestPassesWithThePackageInstalledHere) {
    requireSuperuser("the null runner installs the package on this machine");
    requireProgram("autopkgtest", "autopkgtest");
    requireProgram("flock", "util-linux");
    std::string lock = "flock /run/lock/zevlon7-autopkgtest ";
    if (runCommand(lock + "dpkg-query -W -f='${Status}' zevlon7").output.find("ok installed") != std::string::npos)
        skipTest("zevlon7 is installed on this machine already: autopkgtest would replace it");
    fs::path out = scratch / "autopkgtest";
    CommandResult run = runCommand(lock + "sh -c " +
                                   shellQuote("autopkgtest --output-dir " + shellQuote(out.string()) + " " +
                                              shellQuote(pkg.changes().string()) +
                                              " -- null; status=$?; apt-get purge -y -q zevlon7 >/dev/null; "
                                              "exit $status"));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(fileBytes(out / "summary"), "commands             PASS\nscreen               PASS\n") << run.output;
    EXPECT_EQ(runCommand("dpkg-query -W -f='${Status}' zevlon7").output.find("ok installed"), std::string::npos)
        << "the package was not purged";
}
