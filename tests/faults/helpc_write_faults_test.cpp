// The help compiler's two outputs, with each call of their writing failed, or the writer stopped before
// it and ended by a signal.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "tests/faults/syscall_faults.h"
#include "tests/support/test_files.h"
#include "tools/help_outputs.h"

namespace {

const std::string oldHelp = "old help", oldSymbols = "old symbols";
const std::string newHelp(5000, 'h'), newSymbols(300, 's');

std::vector<OutputFile> outputsIn(const TempDir& dir) { return {{dir / "o.hlp", newHelp}, {dir / "o.h", newSymbols}}; }

void writeOldFiles(const TempDir& dir) {
    writeFile(dir / "o.hlp", oldHelp);
    writeFile(dir / "o.h", oldSymbols);
}

std::vector<Call> stepsOfAWrite() {
    TempDir dir;
    writeOldFiles(dir);
    armCallFaults({Call::write, 0, 0, 0, true});
    EXPECT_FALSE(writeOutputs(outputsIn(dir)));
    return disarmCallFaults();
}

std::string describe(const std::vector<Call>& steps) {
    std::string text;
    for (Call c : steps) text += std::string(" ") + nameOf(c);
    return text;
}

std::vector<std::string> withoutTemporaries(std::vector<std::string> names) {
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const std::string& n) { return n.rfind(".zevlon7-helpc-", 0) == 0; }),
                names.end());
    return names;
}

}  // namespace

TEST(HelpcWriteFaults, EveryFailedCallLeavesBothFilesAsTheyWere) {
    const std::vector<Call> steps = stepsOfAWrite();
    const auto firstRename = std::find(steps.begin(), steps.end(), Call::rename);
    const auto secondTemporary = std::find(steps.begin() + 1, steps.end(), Call::mkostemp);
    ASSERT_EQ(std::count(steps.begin(), steps.end(), Call::rename), 2) << describe(steps);
    ASSERT_GT(std::count(steps.begin(), steps.end(), Call::write), 4)
        << "the help file in several writes:" << describe(steps);
    for (size_t step = 0; step < steps.size(); ++step) {
        const Call call = steps[step];
        const int nth = int(std::count(steps.begin(), steps.begin() + std::ptrdiff_t(step) + 1, call));
        const std::string what = std::string(nameOf(call)) + " number " + std::to_string(nth) + " failed";
        TempDir dir;
        writeOldFiles(dir);
        armCallFaults({call, nth, EIO, 0, true});
        const std::optional<size_t> failed = writeOutputs(outputsIn(dir));
        disarmCallFaults();
        const auto at = steps.begin() + std::ptrdiff_t(step);
        if (at < firstRename) {
            // Anything before the renames: the output being written is named, and nothing changes.
            EXPECT_EQ(failed, std::optional<size_t>(at < secondTemporary ? 0 : 1)) << what;
            EXPECT_EQ(readFile(dir / "o.hlp"), oldHelp) << what;
            EXPECT_EQ(readFile(dir / "o.h"), oldSymbols) << what;
        } else if (at == firstRename) {
            EXPECT_EQ(failed, std::optional<size_t>(0)) << what;
            EXPECT_EQ(readFile(dir / "o.hlp"), oldHelp) << what;
            EXPECT_EQ(readFile(dir / "o.h"), oldSymbols) << what;
        } else if (at == firstRename + 1) {
            // The one moment two files cannot share: the help file is new, the symbols still old.
            EXPECT_EQ(failed, std::optional<size_t>(1)) << what;
            EXPECT_EQ(readFile(dir / "o.hlp"), newHelp) << what;
            EXPECT_EQ(readFile(dir / "o.h"), oldSymbols) << what;
        } else {
            // Syncing the folders after the renames: the files are written all the same.
            EXPECT_EQ(failed, std::nullopt) << what;
            EXPECT_EQ(readFile(dir / "o.hlp"), newHelp) << what;
            EXPECT_EQ(readFile(dir / "o.h"), newSymbols) << what;
        }
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"o.h", "o.hlp"})) << what;
    }
}

// Stopped before each call, then sent a signal: one the writer catches ends it without a temporary
// left, SIGKILL may leave one, hidden; the files are never cut short.
TEST(HelpcWriteFaults, EndedBySignalBeforeAnyCallTheFilesAreOldOrNew) {
    const std::vector<Call> steps = stepsOfAWrite();
    const int firstRename = int(std::find(steps.begin(), steps.end(), Call::rename) - steps.begin()) + 1;
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGKILL}) {
        for (int step = 1; step <= int(steps.size()); ++step) {
            const std::string what = std::string(strsignal(signal)) + " before " + nameOf(steps[size_t(step - 1)]) +
                                     " (step " + std::to_string(step) + ")";
            TempDir dir;
            writeOldFiles(dir);
            const pid_t pid = fork();
            if (pid == 0) {
                armCallFaults({Call::write, 0, 0, step, true});
                writeOutputs(outputsIn(dir));
                disarmCallFaults();
                _exit(0);
            }
            int status = 0;
            waitpid(pid, &status, WUNTRACED);
            ASSERT_TRUE(WIFSTOPPED(status)) << what;
            kill(pid, signal);
            if (signal != SIGKILL) kill(pid, SIGCONT);
            waitpid(pid, &status, 0);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << what << ": status " << status;

            const std::string help = readFile(dir / "o.hlp"), symbols = readFile(dir / "o.h");
            // The renames go through together before a caught signal ends the writer; only SIGKILL can
            // come between them.
            if (step < firstRename || (signal == SIGKILL && step == firstRename)) {
                EXPECT_EQ(help, oldHelp) << what;
                EXPECT_EQ(symbols, oldSymbols) << what;
            } else if (signal == SIGKILL && step == firstRename + 1) {
                EXPECT_EQ(help, newHelp) << what;
                EXPECT_EQ(symbols, oldSymbols) << what;
            } else {
                EXPECT_EQ(help, newHelp) << what;
                EXPECT_EQ(symbols, newSymbols) << what;
            }
            const std::vector<std::string> names = dir.entries();
            EXPECT_EQ(signal == SIGKILL ? withoutTemporaries(names) : names, (std::vector<std::string>{"o.h", "o.hlp"}))
                << what;
        }
    }
}
