// Saving under faults: whatever step fails or wherever the process dies, the file on disk is the
// old one byte for byte or the new one complete.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <csignal>
#include <random>
#include <thread>

#include "programs/file_commands.h"
#include "programs/file_replace.h"
#include "programs/program_file.h"
#include "tests/faults/syscall_faults.h"
#include "tests/support/recording_host.h"
#include "tests/support/test_files.h"

namespace {

const ShownMessage saveError{"\003Mentés hiba !", 0x401};
const std::string oldBytes = "KavrenostTarvesz\r\nthe old table, kept byte for byte\r\n";

class NamedFiles : public FileDialogFactory {
public:
    explicit NamedFiles(std::string name) : name(std::move(name)) {}
    TDialog* fileDialog(std::string_view title) override { return new TDialog(TRect(0, 0, 66, 19), title); }
    std::string fileName(TDialog&) override { return name; }
    std::string name;
};

ProgramSession modifiedSession() {
    ProgramSession s;
    s.programs[7].onHour.setText("07");
    s.programs[7].relays.setText("5");
    for (SwitchProgram& p : s.programs) parseTexts(p);
    s.programsModified = true;
    return s;
}

std::string describe(const std::vector<Call>& calls) {
    std::string s;
    for (Call c : calls) s += std::string(" ") + nameOf(c);
    return s;
}

int count(const std::vector<Call>& calls, Call call) { return int(std::count(calls.begin(), calls.end(), call)); }

// Where the file stands after a fault: the old bytes, the new ones, or no file at all.
enum class Left { old, complete };

struct StepFault {
    Call call;
    int nth;
    int err;
    Left left;
};

// Each step of a save in its order; the directory is opened, synced and closed after the rename.
const StepFault stepFaults[] = {
    {Call::mkostemp, 1, ENOSPC, Left::old}, {Call::fchmod, 1, EPERM, Left::old},
    {Call::write, 1, ENOSPC, Left::old},    {Call::write, 3, EIO, Left::old},
    {Call::fsync, 1, EIO, Left::old},       {Call::close, 1, EIO, Left::old},
    {Call::rename, 1, EXDEV, Left::old},    {Call::open, 1, EACCES, Left::complete},
    {Call::fsync, 2, EIO, Left::complete},  {Call::close, 2, EIO, Left::complete},
};

TEST(SaveFaults, AFailureAtAnyStepIsReportedAndLeavesAWholeFile) {
    for (bool existed : {true, false}) {
        for (const StepFault& f : stepFaults) {
            std::string what = std::string(nameOf(f.call)) + " #" + std::to_string(f.nth) +
                               (existed ? " over an old file" : " to a new name");
            TempDir dir;
            std::string path = dir.file("p.dat");
            if (existed) writeFile(path, oldBytes);
            ProgramSession session = modifiedSession();
            RecordingHost host;
            NamedFiles files(path);

            armCallFaults({f.call, f.nth, f.err, 0, true});
            SaveOutcome outcome = saveProgramFile(session, host, files);
            std::vector<Call> calls = disarmCallFaults();

            ASSERT_GE(count(calls, f.call), f.nth) << what << ": the fault was never reached:" << describe(calls);
            EXPECT_EQ(outcome, SaveOutcome::failed) << what;
            EXPECT_EQ(host.messages, std::vector<ShownMessage>{saveError}) << what;
            EXPECT_TRUE(session.programsModified) << what;
            if (f.left == Left::complete) {
                EXPECT_EQ(readFile(path), formatProgramFile(session.programs)) << what;
                EXPECT_EQ(dir.entries(), std::vector<std::string>{"p.dat"}) << what;
            } else if (existed) {
                EXPECT_EQ(readFile(path), oldBytes) << what;
                EXPECT_EQ(dir.entries(), std::vector<std::string>{"p.dat"}) << what << ": a temporary was left";
            } else {
                EXPECT_TRUE(dir.entries().empty()) << what << ": a file was left behind";
            }
        }
    }
}

TEST(SaveFaults, ShortAndInterruptedWritesStillWriteEverything) {
    for (int interruptedWrite : {0, 1, 2}) {
        TempDir dir;
        std::string path = dir.file("p.dat");
        writeFile(path, oldBytes);
        ProgramSession session = modifiedSession();
        RecordingHost host;
        NamedFiles files(path);
        armCallFaults({Call::write, interruptedWrite, EINTR, 0, true});
        EXPECT_EQ(saveProgramFile(session, host, files), SaveOutcome::saved) << interruptedWrite;
        std::vector<Call> calls = disarmCallFaults();
        EXPECT_GT(count(calls, Call::write), 5) << describe(calls);
        EXPECT_EQ(readFile(path), formatProgramFile(session.programs));
        EXPECT_FALSE(session.programsModified);
        EXPECT_TRUE(host.messages.empty());
    }
}

TEST(SaveFaults, AFileThatMayNotBeWrittenIsNotReplaced) {
    TempDir dir;
    std::string path = dir.file("p.dat");
    writeFile(path, oldBytes);
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    // The superuser may write any file; the save runs as a user who owns the folder but not the right
    // to write the file, as a user who protected it would.
    const uid_t user = geteuid() == 0 ? 65534 : geteuid();
    ASSERT_EQ(chown(dir.path().c_str(), user, user), 0);
    ASSERT_EQ(chown(path.c_str(), user, user), 0);
    pid_t pid = fork();
    if (pid == 0) {
        if (geteuid() != user && (setgid(user) != 0 || setuid(user) != 0)) _exit(2);
        ProgramSession session = modifiedSession();
        RecordingHost host;
        NamedFiles files(path);
        bool ok = saveProgramFile(session, host, files) == SaveOutcome::failed && session.programsModified &&
                  host.messages == std::vector<ShownMessage>{saveError};
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save did not fail as it should";
    EXPECT_EQ(readFile(path), oldBytes);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"p.dat"});
}

// Runs a save in a child that stops itself before its `step`-th call, and kills it there.
// False when the child ran to its end without reaching that step.
bool killedBeforeStep(const std::string& path, const ProgramSession& session, int step) {
    pid_t pid = fork();
    if (pid == 0) {
        ProgramSession s = session;
        RecordingHost host;
        NamedFiles files(path);
        armCallFaults({Call::write, 0, 0, step, true});
        saveProgramFile(s, host, files);
        disarmCallFaults();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, WUNTRACED);
    bool stopped = WIFSTOPPED(status);
    kill(pid, SIGKILL);
    if (stopped) waitpid(pid, &status, 0);
    return stopped;
}

TEST(SaveFaults, KilledBetweenAnyTwoStepsTheFileIsOldOrNewAndOnlyTheRenameSwitches) {
    ProgramSession session = modifiedSession();
    const std::string newBytes = formatProgramFile(session.programs);

    // One save in full shows the steps it takes.
    std::vector<Call> steps;
    {
        TempDir dir;
        ProgramSession s = session;
        RecordingHost host;
        NamedFiles files(dir.file("p.dat"));
        armCallFaults({Call::write, 0, 0, 0, true});
        ASSERT_EQ(saveProgramFile(s, host, files), SaveOutcome::saved);
        steps = disarmCallFaults();
    }
    auto renameAt = std::find(steps.begin(), steps.end(), Call::rename);
    ASSERT_NE(renameAt, steps.end()) << describe(steps);
    ASSERT_GT(count(steps, Call::write), 5) << "the contents should go out in several writes:" << describe(steps);
    int renameStep = int(renameAt - steps.begin()) + 1;

    for (bool existed : {true, false}) {
        for (int step = 1; step <= int(steps.size()); ++step) {
            std::string what = std::string(existed ? "over an old file" : "to a new name") + ", killed before " +
                               nameOf(steps[size_t(step - 1)]) + " (step " + std::to_string(step) + ")";
            TempDir dir;
            std::string path = dir.file("p.dat");
            if (existed) writeFile(path, oldBytes);
            ASSERT_TRUE(killedBeforeStep(path, session, step)) << what;
            std::vector<std::string> entries = dir.entries();
            bool present = std::find(entries.begin(), entries.end(), "p.dat") != entries.end();
            if (step <= renameStep) {
                if (existed) EXPECT_EQ(readFile(path), oldBytes) << what;
                else EXPECT_FALSE(present) << what << ": " << readFile(path).size() << " bytes";
            } else {
                EXPECT_EQ(readFile(path), newBytes) << what;
            }
        }
    }
}

TEST(SaveFaults, KilledAtRandomMomentsTheFileIsAlwaysOneWholeTable) {
    ProgramSession a = modifiedSession(), b = modifiedSession();
    b.programs[49].pulseSeconds.setText("59");
    const std::string aBytes = formatProgramFile(a.programs), bBytes = formatProgramFile(b.programs);
    TempDir dir;
    std::string path = dir.file("p.dat");
    writeFile(path, oldBytes);
    std::mt19937 random(20261223);
    std::uniform_int_distribution<int> delayUs(0, 30000);
    int replaced = 0;
    for (int round = 0; round < 100; ++round) {
        pid_t pid = fork();
        if (pid == 0) {
            for (;;) {
                replaceFileContents(path, aBytes);
                replaceFileContents(path, bBytes);
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        std::string now = readFile(path);
        EXPECT_TRUE(now == oldBytes || now == aBytes || now == bBytes)
            << "round " << round << ": " << now.size() << " bytes";
        replaced += now != oldBytes;
    }
    EXPECT_GT(replaced, 0) << "no kill came after a finished save";
}

}  // namespace
