// The program in tmux, stopped by a signal or started twice on one port.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "tests/device/unit_process.h"
#include "tests/faults/watched_program.h"

namespace {

// The program on `port`, in a working directory that remembers COM1.
struct Program : WatchedProgram {
    Program(const std::string& name, const std::string& port) : WatchedProgram(workDir(name), port) {}

    // "Programok beolvasása" from the menu, confirmed.
    void readFromUnit() {
        screen.keys("M-m");
        ASSERT_TRUE(screen.waitForText("Programok beolvasása")) << screen.dump();
        screen.keys("Down Down Enter");
        ASSERT_TRUE(screen.waitForText("a mikrogépböl")) << screen.dump();
        screen.keys("Enter");
    }
};

// Whether the device is held: kept for exclusive use, and locked against a second user.
struct Hold {
    bool exclusive = false, locked = false;
};

Hold holdOf(const std::string& device) {
    Hold h;
    int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return {true, true};
    int exclusive = 0;
    h.exclusive = ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0;
    h.locked = flock(fd, LOCK_EX | LOCK_NB) != 0;
    close(fd);
    return h;
}

struct StopCase {
    int signal;
    bool duringTransfer;  // the program is waiting for a silent unit's reply
};

TEST(SignalFaults, AStopSignalOrAFaultRestoresTheTerminalAndReleasesThePort) {
    const StopCase cases[] = {
        {SIGTERM, false}, {SIGHUP, false},  {SIGINT, false},    {SIGTERM, true},   {SIGHUP, true},
        {SIGSEGV, false}, {SIGABRT, false}, {SIGBUS, false},    {SIGFPE, false},   {SIGQUIT, false},
        {SIGUSR1, false}, {SIGPWR, false},  {SIGSTKFLT, false}, {SIGRTMIN, false}, {SIGRTMAX, true},
    };
    int n = 0;
    for (const StopCase& c : cases) {
        std::string what = std::string(strsignal(c.signal)) + (c.duringTransfer ? " during a transfer" : " at rest");
        SCOPED_TRACE(what);
        std::string name = "signal-" + std::to_string(n++);
        std::string state = freshWorkDir("unit-" + name) + "/unit.state";
        UnitProcess unit({"--no-pacing", "--silent", "first", "--state", state});
        ASSERT_EQ(unit.device().rfind("/dev/", 0), 0u) << unit.device();
        Program p(name, unit.device());
        ASSERT_TRUE(p.started()) << p.screen.dump();
        ASSERT_TRUE(p.screen.alternateScreenOn());
        Hold held = holdOf(unit.device());
        // A pseudo-terminal is locked but not made exclusive: that flag would outlive a killed program.
        EXPECT_TRUE(held.locked && !held.exclusive) << "the program does not hold the port as it should";
        if (c.duringTransfer) {
            p.readFromUnit();
            ASSERT_EQ(unit.nextLine(5000), "read rx EE | silent");
        }

        ASSERT_GT(p.pid(), 1);
        ASSERT_EQ(kill(p.pid(), c.signal), 0);
        EXPECT_EQ(p.screen.waitExit(), 128 + c.signal);
        EXPECT_FALSE(p.screen.alternateScreenOn());
        EXPECT_TRUE(p.modesRestored()) << "the terminal's modes were not restored";
        EXPECT_FALSE(holdOf(unit.device()).locked) << "the port is still locked";
    }
}

TEST(SignalFaults, ASecondCopyCannotDriveTheUnitWhileTheFirstHoldsIt) {
    std::string state = freshWorkDir("unit-shared") + "/unit.state";
    UnitProcess unit({"--no-pacing", "--state", state});
    ASSERT_EQ(unit.device().rfind("/dev/", 0), 0u) << unit.device();
    Program first("first-copy", unit.device());
    ASSERT_TRUE(first.started()) << first.screen.dump();
    Program second("second-copy", unit.device());
    ASSERT_TRUE(second.started()) << second.screen.dump();

    second.readFromUnit();
    EXPECT_TRUE(second.screen.waitFor([](auto& rows) {
        return onScreen(rows, "Kommunikációs hiba !") && onScreen(rows, "Ellenörizze a csatlakoztatást !");
    })) << second.screen.dump();

    // The first copy still has the unit to itself: the unit's next exchange is the first copy's.
    first.readFromUnit();
    EXPECT_TRUE(first.screen.waitForText("Programtáblázat")) << first.screen.dump();
    EXPECT_EQ(unit.nextLine(5000).rfind("read rx EE | tx 37 | tx 00", 0), 0u);
}

}  // namespace
