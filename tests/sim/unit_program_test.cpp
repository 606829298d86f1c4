// The simulated unit as a program: its command line, its link, and a unit that is not yet listening.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <csignal>
#include <filesystem>

#include "device/serial_line.h"
#include "device/unit_protocol.h"
#include "tests/device/unit_process.h"
#include "tests/support/test_files.h"

namespace {

std::string runForOutput(const std::string& args, int& status) {
    std::string command = std::string(ZEVLON7_UNIT) + " " + args + " 2>&1";
    FILE* p = popen(command.c_str(), "r");
    std::string out;
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, p)) out.append(buffer, n);
    status = WEXITSTATUS(pclose(p));
    return out;
}

struct Outcome {
    int status = -1;
    std::string out, err;
};

// Runs the unit to its end with its two outputs kept apart.
Outcome runUnit(const TempDir& dir, const std::string& args) {
    Outcome r;
    std::string err = dir / "stderr";
    FILE* p = popen((std::string(ZEVLON7_UNIT) + " " + args + " 2>" + err).c_str(), "r");
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, p)) r.out.append(buffer, n);
    r.status = WEXITSTATUS(pclose(p));
    r.err = readFile(err);
    return r;
}

}  // namespace

TEST(UnitProgram, HelpListsEveryOption) {
    int status = -1;
    std::string help = runForOutput("--help", status);
    EXPECT_EQ(status, 0);
    for (const char* option : {"--link", "--state", "--log", "--no-pacing", "--silent", "--wrong", "--wrong-byte",
                               "--late", "--stop-after", "--hangup-after"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
    runForOutput("--silent nowhere", status);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(runForOutput("--version", status), "zevlon7-unit " ZEVLON7_VERSION "\n");
    EXPECT_EQ(status, 0);
}

// Each failure at start names its real cause and comes before the unit serves anything: no device
// is printed, no state is written and nothing is left where the link would be.
TEST(UnitProgram, WhatKeepsTheUnitFromStartingIsSaidBeforeItServes) {
    TempDir dir;
    std::string plain = dir / "plain";
    writeFile(plain, "not a link");
    std::string state = "--state " + (dir / "s");
    const std::pair<std::string, std::string> cases[] = {
        {"--state " + (dir / "no-such/s"),
         "state file " + (dir / "no-such/s") + ": cannot be written: No such file or directory"},
        {"--state=" + dir.path().string(), "state file " + dir.path().string() + ": Is a directory"},
        {state + " --log " + (dir / "no-such/unit.log"),
         "log " + (dir / "no-such/unit.log") + ": No such file or directory"},
        {state + " --link " + plain, "cannot make " + plain + ": exists and is not a symbolic link"},
        {state + " --link=" + (dir / "no-such/com1"),
         "cannot make " + (dir / "no-such/com1") + ": No such file or directory"},
    };
    for (const auto& [args, why] : cases) {
        Outcome r = runUnit(dir, args);
        EXPECT_EQ(r.status, 1) << args;
        EXPECT_EQ(r.err, "zevlon7-unit: " + why + "\n") << args;
        EXPECT_EQ(r.out, "") << args;
    }
    EXPECT_EQ(readFile(plain), "not a link");
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"plain", "stderr"}));
}

TEST(UnitProgram, TheLinkLeadsToTheDeviceUntilTheUnitStops) {
    TempDir dir;
    std::string link = (dir.path() / "com1").string();
    UnitProcess unit({"--no-pacing", "--state", (dir.path() / "s").string(), "--link", link});
    ASSERT_FALSE(unit.device().empty());
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), unit.device());

    SerialLine line;
    line.initLine(link);
    line.flushInput();
    line.sendByte(dcSetClock);
    EXPECT_EQ(line.receiveByte(), dcAck);
    line.releaseLine();

    EXPECT_EQ(unit.stop(), 0);
    struct stat st;
    EXPECT_NE(lstat(link.c_str(), &st), 0);
}

// Started with its standard output closed (from a script, say), the unit never gives that number
// to its pseudo-terminal: the line it prints goes nowhere, not down the line to the program.
TEST(UnitProgram, AClosedStandardOutputIsNotTheLine) {
    TempDir dir;
    const std::string link = dir / "com1", state = dir / "s";
    pid_t pid = fork();
    if (pid == 0) {
        close(STDOUT_FILENO);
        execl(ZEVLON7_UNIT, ZEVLON7_UNIT, "--no-pacing", "--state", state.c_str(), "--link", link.c_str(), nullptr);
        _exit(127);
    }
    for (int i = 0; i < 500 && !std::filesystem::is_symlink(link); ++i) usleep(10000);
    ASSERT_TRUE(std::filesystem::is_symlink(link)) << "the unit did not start";
    int fd = open(link.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    pollfd p{fd, POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 300), 0) << "bytes came down the line";
    close(fd);
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

TEST(UnitProgram, BytesSentWithoutThePauseAfterTheAcknowledgeAreLost) {
    TempDir dir;
    UnitProcess unit({"--no-pacing", "--state", (dir.path() / "s").string()});
    SerialLine line(testReceiveWaitMs);
    line.initLine(unit.device());
    line.flushInput();
    line.sendByte(dcSetClock);
    ASSERT_EQ(line.receiveByte(), dcAck);
    for (uint16_t b : {1, 2, 3, 4, 5}) line.sendByte(b);
    EXPECT_EQ(line.receiveByte(), rxTimeout);
    // Stopped before it gives up waiting for the record, the unit still logs what it lost.
    line.releaseLine();
    EXPECT_EQ(unit.stop(), 0);
    std::string log = unit.nextLine(2000);
    EXPECT_EQ(log.rfind("clock rx ED | tx 37 | lost 01 02 03 04 05", 0), 0u) << log;
}

// With --log the exchanges' lines are added to the file, after what it held, and the output has the
// device alone: a unit started in the program's own terminal leaves its screen untouched.
TEST(UnitProgram, TheLogFileGetsTheExchangesAndTheOutputOnlyTheDevice) {
    TempDir dir;
    std::string log = dir / "unit.log";
    writeFile(log, "an earlier run\n");
    UnitProcess unit({"--no-pacing", "--state", dir / "s", "--log", log});
    ASSERT_EQ(unit.device().rfind("/dev/pts/", 0), 0u) << unit.device();
    SerialLine line(testReceiveWaitMs);
    line.initLine(unit.device());
    line.flushInput();
    line.sendByte(dcSetClock);
    ASSERT_EQ(line.receiveByte(), dcAck);
    line.releaseLine();
    EXPECT_EQ(unit.stop(), 0);
    EXPECT_EQ(unit.nextLine(100), "");
    std::string logged = readFile(log);
    EXPECT_EQ(logged.rfind("an earlier run\nclock rx ED | tx 37", 0), 0u) << logged;
    EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 2) << logged;
}
