// The Debian package that cpack builds: its control fields and its files. Nothing is installed here.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <vector>

#include "tests/release/release_support.h"
#include "tests/support/tmux_screen.h"

namespace fs = std::filesystem;

namespace {
std::string trimmed(std::string s) {
    size_t a = s.find_first_not_of(" \t\n"), b = s.find_last_not_of(" \t\n");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// The value of a field in `dpkg-deb -I` output.
std::string controlField(const std::string& info, const std::string& name) {
    std::istringstream in(info);
    for (std::string line; std::getline(in, line);) {
        std::string t = trimmed(line);
        if (t.rfind(name + ":", 0) == 0) return trimmed(t.substr(name.size() + 1));
    }
    return {};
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

struct Package {
    fs::path dir;
    fs::path deb;
};

Package buildPackage(const std::string& name) {
    Package p{freshWorkDir(name), {}};
    CommandResult r =
        runCommand("cpack --config " + shellQuote(std::string(ZEVLON7_BUILD_ROOT) + "/CPackConfig.cmake") +
                   " -G DEB -B " + shellQuote(p.dir.string()));
    EXPECT_EQ(r.status, 0) << r.output;
    for (auto& e : fs::directory_iterator(p.dir))
        if (e.path().extension() == ".deb") p.deb = e.path();
    return p;
}
}  // namespace

class DebianPackage : public ::testing::Test {
protected:
    void SetUp() override {
        if (!haveProgram("dpkg-deb")) GTEST_SKIP() << "dpkg-deb is not installed";
    }
};

TEST_F(DebianPackage, DependsOnTheLibrariesPackagesAndNamesItself) {
    Package p = buildPackage("deb-control");
    ASSERT_FALSE(p.deb.empty()) << "no .deb in " << p.dir;
    CommandResult info = runCommand("dpkg-deb -I " + shellQuote(p.deb.string()));
    ASSERT_EQ(info.status, 0) << info.output;
    EXPECT_EQ(controlField(info.output, "Package"), "zevlon7");
    EXPECT_EQ(controlField(info.output, "Version"), "1.0.0");
    EXPECT_EQ(controlField(info.output, "Architecture"), trimmed(runCommand("dpkg --print-architecture").output));
    EXPECT_FALSE(controlField(info.output, "Maintainer").empty());
    std::set<std::string> depends = packageNames(controlField(info.output, "Depends"));
    for (const char* needed : {"libc6", "libgcc-s1", "libncursesw6", "libstdc++6", "libtinfo6"})
        EXPECT_TRUE(depends.count(needed)) << needed << " missing from: " << controlField(info.output, "Depends");
    // Every name is a real package: this machine has each of them, since the program runs here.
    for (const std::string& d : depends) EXPECT_EQ(runCommand("dpkg-query -W " + shellQuote(d)).status, 0) << d;
    fs::remove_all(p.dir);
}

TEST_F(DebianPackage, HoldsTheProgramsTheHelpFileAndTheManualPagesThatRun) {
    Package p = buildPackage("deb-files");
    ASSERT_FALSE(p.deb.empty()) << "no .deb in " << p.dir;
    CommandResult list = runCommand("dpkg-deb -c " + shellQuote(p.deb.string()));
    ASSERT_EQ(list.status, 0) << list.output;
    // Lines read "-rwxr-xr-x root/root 123 2026-01-01 00:00 ./usr/bin/zevlon7".
    std::map<std::string, std::string> files;  // path to mode and owner
    std::istringstream in(list.output);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string mode, owner, size, date, time, path;
        fields >> mode >> owner >> size >> date >> time >> path;
        if (!mode.empty() && mode[0] != 'd') files[path] = mode + " " + owner;
    }
    EXPECT_EQ(files, (std::map<std::string, std::string>{
                         {"./usr/bin/zevlon7", "-rwxr-xr-x root/root"},
                         {"./usr/bin/zevlon7-unit", "-rwxr-xr-x root/root"},
                         {"./usr/share/man/man1/zevlon7-unit.1", "-rw-r--r-- root/root"},
                         {"./usr/share/man/man1/zevlon7.1", "-rw-r--r-- root/root"},
                         {"./usr/share/zevlon7/zevlon7.hlp", "-rw-r--r-- root/root"},
                     }));

    fs::path root = p.dir / "root";
    CommandResult x = runCommand("dpkg-deb -x " + shellQuote(p.deb.string()) + " " + shellQuote(root.string()));
    ASSERT_EQ(x.status, 0) << x.output;
    EXPECT_EQ(fileBytes(root / "usr/share/zevlon7/zevlon7.hlp"), fileBytes(ZEVLON7_HELP_FILE));
    CommandResult unit = runCommand(shellQuote((root / "usr/bin/zevlon7-unit").string()) + " --help");
    EXPECT_EQ(unit.status, 0) << unit.output;
    fs::path work = p.dir / "work";
    fs::create_directories(work);
    std::ofstream(work / "zevlon7.cfg") << "Soros port: COM1";
    {
        TmuxScreen screen((root / "usr/bin/zevlon7").string(), work.string(),
                          {{"ZEVLON7_PORTS", (work / "com1").string()}});
        ASSERT_TRUE(screen.waitForText("F10-Kilépés")) << screen.dump();
        screen.keys("F10");
        EXPECT_EQ(screen.waitExit(), 0) << screen.dump();
    }
    fs::remove_all(p.dir);
}
