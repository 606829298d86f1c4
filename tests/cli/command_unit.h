#pragma once
// A working directory with a sound program file, and a simulated unit of its own, for running the
// built program's commands against it.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "conventions/report.h"
#include "device/serial_line.h"
#include "tests/cli/command_run.h"
#include "tests/device/unit_process.h"
#include "tests/support/test_files.h"

inline const std::string fixtures = ZEVLON7_CLI_FIXTURES;

// The last figure a progress line showed: NNN of "NNN/500".
inline int lastShown(const std::string& progress) {
    size_t at = progress.rfind("/500");
    if (at == std::string::npos || at < 3) return -1;
    return std::stoi(progress.substr(at - 3, 3));
}

// Whether this user may make lock files where the program makes them.
inline bool lockFolderWritable() { return access("/run/lock", W_OK) == 0; }

// A live process that stands for another program holding a port (minicom), and the lock file it
// would write for it. It ends with the object, or at end(), leaving its lock, if any, stale.
class OtherProgram {
public:
    OtherProgram() : pid_(fork()) {
        if (pid_ == 0) {
            pause();
            _exit(0);
        }
        char text[16];
        std::snprintf(text, sizeof text, "%10d\n", int(pid_));
        lock_ = text;
    }
    ~OtherProgram() { end(); }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;
    void end() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }
    const std::string& lockText() const { return lock_; }

private:
    pid_t pid_;
    std::string lock_;
};

// Keeps what the core reports, as the menus would show it.
class KeptReports : public Reporter {
public:
    std::vector<std::string> texts;
    void report(MessageKind, std::string_view text) override { texts.emplace_back(text); }
};

// A working directory with garden.dat, and a simulated unit of its own (answering at once unless
// `paced`), started on `state` when it is given.
struct Bench {
    TempDir dir;
    UnitProcess unit;
    explicit Bench(std::vector<std::string> unitArgs = {}, bool paced = false, const std::string& state = "")
        : unit(withState(unitArgs, dir / "unit.state", paced, state)) {
        writeFile(dir / "garden.dat", readFile(fixtures + "/garden.dat"));
    }
    static std::vector<std::string> withState(std::vector<std::string> args, const std::string& path, bool paced,
                                              const std::string& state) {
        if (!state.empty()) writeFile(path, state);
        args.insert(args.begin(), {"--state", path});
        if (!paced) args.insert(args.begin(), "--no-pacing");
        return args;
    }
    CommandSetting setting(CommandSetting s = {}) const {
        s.dir = dir.path().string();
        // A unit that did not start must not send the command to the machine's own serial ports.
        if (s.ports.empty() && unit.device().empty()) ADD_FAILURE() << "the simulated unit did not start";
        if (s.ports.empty()) s.ports = unit.device().empty() ? dir / "no-unit" : unit.device();
        return s;
    }
    CommandRun run(std::vector<std::string> args, CommandSetting s = {}) { return runZevlon7(args, setting(s)); }
    StartedCommand start(std::vector<std::string> args, CommandSetting s = {}) {
        return startZevlon7(args, setting(s));
    }
    // The exchange as the menus run it, on the program's own serial line.
    template <typename F>
    std::string menuExchange(F&& exchange) {
        SerialLine line;
        EXPECT_EQ(line.initLine(unit.device()), LineOpen::opened);
        KeptReports reports;
        exchange(line, reports);
        line.releaseLine();
        return unit.nextLine(5000);
    }
};
