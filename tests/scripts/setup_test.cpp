// scripts/setup, the one step that needs root: as root it installs what is missing and nothing else;
// run by anyone else it installs nothing and says what to run. The system's tools are stood in for by
// scripts of the test's own, so nothing is installed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/support/requirements.h"
#include "tests/support/test_files.h"

namespace {
const std::string source = ZEVLON7_SOURCE_ROOT;

struct Outcome {
    int status = -1;
    std::string err;
    std::string installed;  // the fake apt-get's calls, one a line
};

// Runs scripts/setup with `args` where the packages in `missing` are not installed and every locale is
// generated; as an unprivileged user (nobody, when the test runs as root) unless `asRoot`.
Outcome setup(const std::string& args, const std::string& missing, bool asRoot) {
    TempDir dir;
    chmod(dir.path().c_str(), 0777);
    std::string bin = dir / "bin", log = dir / "apt-get.log", err = dir / "stderr";
    writeFile(bin + "/dpkg-query", "#!/bin/sh\nfor p; do :; done\ncase ' " + missing +
                                       " ' in *\" $p \"*) exit 1;; esac\n"
                                       "echo 'install ok installed'\n");
    writeFile(bin + "/apt-get", "#!/bin/sh\necho \"$*\" >>" + log + "\n");
    writeFile(bin + "/locale", "#!/bin/sh\nprintf 'C.utf8\\nhu_HU.utf8\\nhu_HU.iso88592\\n'\n");
    for (const char* tool : {"dpkg-query", "apt-get", "locale"}) chmod((bin + "/" + tool).c_str(), 0755);
    chmod(bin.c_str(), 0755);
    pid_t child = fork();
    if (child == 0) {
        if (!asRoot && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(120);
        std::string path = bin + ":" + std::getenv("PATH");
        setenv("PATH", path.c_str(), 1);
        std::string command = source + "/scripts/setup " + args + " >/dev/null 2>" + err;
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    Outcome r;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = readFile(err);
    if (std::filesystem::exists(log)) r.installed = readFile(log);
    return r;
}
}  // namespace

TEST(Setup, AnOrdinaryUserIsToldWhatIsMissingAndTheOneCommandToRunAsRoot) {
    Outcome all = setup("", "tmux mandoc", false);
    EXPECT_EQ(all.status, 1);
    EXPECT_EQ(all.err,
              "Missing Debian packages: tmux mandoc\nInstall them once as root: sudo " + source + "/scripts/setup\n");
    EXPECT_EQ(all.installed, "");

    // Building and starting the program asks only for what that needs.
    Outcome run = setup("run", "tmux g++", false);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "Missing Debian packages: g++\nInstall them once as root: sudo " + source + "/scripts/setup run\n");
    EXPECT_EQ(setup("run", "tmux mandoc", false).status, 0);
    EXPECT_EQ(setup("", "", false).status, 0);
}

TEST(Setup, AsRootItInstallsWhatIsMissingAndNothingElse) {
    requireSuperuser("setup installs packages only as root");
    Outcome r = setup("", "tmux mandoc", true);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.installed, "update -q\ninstall -y -q --no-install-recommends tmux mandoc\n");
    EXPECT_EQ(setup("", "", true).installed, "");
}
