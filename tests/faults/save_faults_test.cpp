// Saving under faults: whatever step fails or wherever the process dies, the file on disk is the
// old one byte for byte or the new one complete.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <random>
#include <thread>

#include "programs/dialogs/file_commands.h"
#include "programs/file_replace.h"
#include "programs/program_file.h"
#include "programs/rescue_copy.h"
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

EditedTable modifiedTable() {
    EditedTable s;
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

// What a fault leaves: a failed save and the old file as it was, a failed save and a file that may hold
// anything (an overwrite cut short), or a complete save.
enum class Left { old, unknown, complete };

struct StepFault {
    Call call;
    int nth;
    int err;
    Left left;
};

// Each step of a save through a temporary, in its order; the directory is opened, synced and closed
// after the rename, when the file already holds the new table.
const std::vector<StepFault> temporarySteps = {
    {Call::mkostemp, 1, ENOSPC, Left::old}, {Call::fchmod, 1, EPERM, Left::old},
    {Call::write, 1, ENOSPC, Left::old},    {Call::write, 3, EIO, Left::old},
    {Call::fsync, 1, EIO, Left::old},       {Call::close, 1, EIO, Left::old},
    {Call::rename, 1, EXDEV, Left::old},    {Call::open, 1, EACCES, Left::complete},
    {Call::fsync, 2, EIO, Left::complete},  {Call::close, 2, EIO, Left::complete},
};

// Each step of an overwrite in place (the file has a second name, which a rename would leave behind).
const std::vector<StepFault> inPlaceSteps = {
    {Call::open, 1, EACCES, Left::old},   {Call::write, 1, ENOSPC, Left::old},
    {Call::write, 3, EIO, Left::unknown}, {Call::ftruncate, 1, EIO, Left::unknown},
    {Call::fsync, 1, EIO, Left::unknown}, {Call::close, 1, EIO, Left::unknown},
};

// The directory entries a save may leave: the file, and its second name for an overwrite in place.
std::vector<std::string> namesFor(bool inPlace) {
    return inPlace ? std::vector<std::string>{"link.dat", "p.dat"} : std::vector<std::string>{"p.dat"};
}

TEST(SaveFaults, AFailureAtAnyStepIsReportedAndLeavesAWholeFileOrTheSaveIsComplete) {
    const struct {
        const char* what;
        bool existed, inPlace;
        const std::vector<StepFault>& faults;
    } saves[] = {
        {"over an old file", true, false, temporarySteps},
        {"to a new name", false, false, temporarySteps},
        {"in place", true, true, inPlaceSteps},
    };
    for (const auto& save : saves) {
        for (const StepFault& f : save.faults) {
            std::string what = std::string(nameOf(f.call)) + " #" + std::to_string(f.nth) + " " + save.what;
            TempDir dir;
            std::string path = dir.file("p.dat");
            if (save.existed) writeFile(path, oldBytes);
            if (save.inPlace) {
                ASSERT_EQ(link(path.c_str(), dir.file("link.dat").c_str()), 0);
            }
            EditedTable table = modifiedTable();
            RecordingHost host;
            NamedFiles files(path);

            armCallFaults({f.call, f.nth, f.err, 0, true});
            SaveOutcome outcome = saveProgramFile(table, host, files);
            std::vector<Call> calls = disarmCallFaults();

            ASSERT_GE(count(calls, f.call), f.nth) << what << ": the fault was never reached:" << describe(calls);
            if (f.left == Left::complete) {
                EXPECT_EQ(outcome, SaveOutcome::saved) << what;
                EXPECT_TRUE(host.messages.empty()) << what;
                EXPECT_FALSE(table.programsModified) << what;
                EXPECT_EQ(readFile(path), formatProgramFile(table.programs)) << what;
            } else {
                EXPECT_EQ(outcome, SaveOutcome::failed) << what;
                EXPECT_EQ(host.messages, std::vector<ShownMessage>{saveError}) << what;
                EXPECT_TRUE(table.programsModified) << what;
            }
            if (f.left == Left::old && save.existed) {
                EXPECT_EQ(readFile(path), oldBytes) << what;
            }
            if (save.existed || f.left == Left::complete) {
                EXPECT_EQ(dir.entries(), namesFor(save.inPlace)) << what << ": a temporary was left";
            } else {
                EXPECT_TRUE(dir.entries().empty()) << what << ": a file was left behind";
            }
        }
    }
}

// A group the file can be given that a new file does not get; the user's own when there is none.
gid_t otherGroup() {
    if (geteuid() == 0) return 65534;
    gid_t groups[64];
    int n = getgroups(64, groups);
    for (int i = 0; i < n; ++i)
        if (groups[i] != getegid()) return groups[i];
    return getegid();
}

// Where a rename cannot keep the file itself, the save overwrites it in place instead of failing.
TEST(SaveFaults, AFolderThatMayNotBeWrittenOrAnOwnerThatCannotBeGivenWritesInPlace) {
    struct Case {
        const char* what;
        Call call;
        int err;
        bool otherGroup;  // the file's group differs from the temporary's, so the save gives it
    };
    const Case cases[] = {
        {"no temporary may be made in the folder", Call::mkostemp, EACCES, false},
        {"the file's group cannot be given", Call::fchown, EPERM, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::string path = dir.file("p.dat");
        writeFile(path, oldBytes + oldBytes + oldBytes);  // longer than the table: the rest must go
        if (c.otherGroup) {
            const gid_t group = otherGroup();
            if (group == getegid() || chown(path.c_str(), geteuid(), group) != 0)
                GTEST_SKIP() << "no group but the user's own to give the file";
        }
        struct stat before;
        ASSERT_EQ(stat(path.c_str(), &before), 0);
        EditedTable table = modifiedTable();
        RecordingHost host;
        NamedFiles files(path);
        armCallFaults({c.call, 1, c.err, 0, false});
        EXPECT_EQ(saveProgramFile(table, host, files), SaveOutcome::saved);
        std::vector<Call> calls = disarmCallFaults();
        EXPECT_EQ(count(calls, Call::ftruncate), 1) << describe(calls);
        EXPECT_EQ(readFile(path), formatProgramFile(table.programs));
        struct stat after;
        ASSERT_EQ(stat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced, not overwritten";
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"p.dat"});
        EXPECT_TRUE(host.messages.empty());
    }
}

TEST(SaveFaults, ShortAndInterruptedWritesStillWriteEverything) {
    for (int interruptedWrite : {0, 1, 2}) {
        TempDir dir;
        std::string path = dir.file("p.dat");
        writeFile(path, oldBytes);
        EditedTable table = modifiedTable();
        RecordingHost host;
        NamedFiles files(path);
        armCallFaults({Call::write, interruptedWrite, EINTR, 0, true});
        EXPECT_EQ(saveProgramFile(table, host, files), SaveOutcome::saved) << interruptedWrite;
        std::vector<Call> calls = disarmCallFaults();
        EXPECT_GT(count(calls, Call::write), 5) << describe(calls);
        EXPECT_EQ(readFile(path), formatProgramFile(table.programs));
        EXPECT_FALSE(table.programsModified);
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
        EditedTable table = modifiedTable();
        RecordingHost host;
        NamedFiles files(path);
        bool ok = saveProgramFile(table, host, files) == SaveOutcome::failed && table.programsModified &&
                  host.messages == std::vector<ShownMessage>{saveError};
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save did not fail as it should";
    EXPECT_EQ(readFile(path), oldBytes);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"p.dat"});
}

// Starts a save in a child that stops itself before its `step`-th call; the child ends with 0 when
// the save was done.
pid_t saveStoppingBefore(const std::string& path, const EditedTable& table, int step) {
    pid_t pid = fork();
    if (pid == 0) {
        EditedTable s = table;
        RecordingHost host;
        NamedFiles files(path);
        armCallFaults({Call::write, 0, 0, step, true});
        const SaveOutcome outcome = saveProgramFile(s, host, files);
        disarmCallFaults();
        _exit(outcome == SaveOutcome::saved ? 0 : 1);
    }
    return pid;
}

// Runs a save that stops itself before its `step`-th call; there it is sent `signal` and continued
// when that is not SIGKILL. The directory's entries while it was stopped go to `seen`. The child's
// end status; -1 when it ran to its end without reaching that step.
int signalledBeforeStep(const std::string& path, const EditedTable& table, int step, int signal,
                        std::vector<std::string>* seen = nullptr) {
    pid_t pid = saveStoppingBefore(path, table, step);
    int status = 0;
    waitpid(pid, &status, WUNTRACED);
    if (!WIFSTOPPED(status)) return -1;
    if (seen) {
        seen->clear();
        for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
            seen->push_back(e.path().filename().string());
    }
    kill(pid, signal);
    if (signal != SIGKILL) kill(pid, SIGCONT);
    waitpid(pid, &status, 0);
    return status;
}

// The steps one whole save takes.
std::vector<Call> stepsOfASave(const EditedTable& table, bool inPlace) {
    TempDir dir;
    std::string path = dir.file("p.dat");
    writeFile(path, oldBytes);
    if (inPlace) {
        EXPECT_EQ(link(path.c_str(), dir.file("link.dat").c_str()), 0);
    }
    EditedTable s = table;
    RecordingHost host;
    NamedFiles files(path);
    armCallFaults({Call::write, 0, 0, 0, true});
    EXPECT_EQ(saveProgramFile(s, host, files), SaveOutcome::saved);
    return disarmCallFaults();
}

TEST(SaveFaults, KilledBetweenAnyTwoStepsTheFileIsOldOrNewAndOnlyTheRenameSwitches) {
    EditedTable table = modifiedTable();
    const std::string newBytes = formatProgramFile(table.programs);

    const std::vector<Call> steps = stepsOfASave(table, false);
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
            std::vector<std::string> seen;
            ASSERT_NE(signalledBeforeStep(path, table, step, SIGKILL, &seen), -1) << what;
            if (step == renameStep) {
                // The temporary: hidden from the "*.dat" list, and short whatever the file's name.
                auto temporary = std::find_if(seen.begin(), seen.end(), [](auto& n) { return n != "p.dat"; });
                ASSERT_NE(temporary, seen.end()) << what;
                EXPECT_EQ(temporary->front(), '.') << *temporary;
                EXPECT_LE(temporary->size(), 16u) << *temporary;
            }
            std::vector<std::string> entries = dir.entries();
            bool present = std::find(entries.begin(), entries.end(), "p.dat") != entries.end();
            if (step <= renameStep && existed) {
                EXPECT_EQ(readFile(path), oldBytes) << what;
            } else if (step <= renameStep) {
                EXPECT_FALSE(present) << what << ": " << readFile(path).size() << " bytes";
            } else {
                EXPECT_EQ(readFile(path), newBytes) << what;
            }
            // The next save into the folder takes away the temporary the killed one left.
            EXPECT_TRUE(replaceFileContents(dir.file("other.dat"), newBytes)) << what;
            entries = dir.entries();
            std::erase(entries, "p.dat");
            EXPECT_EQ(entries, std::vector<std::string>{"other.dat"}) << what;
        }
    }
}

// A save stopped in the middle, as by a slow disk, still holds its temporary: another save into the
// same folder leaves it, and both end whole.
TEST(SaveFaults, ATemporaryThatARunningSaveHoldsIsNotTakenAway) {
    EditedTable table = modifiedTable();
    const std::string newBytes = formatProgramFile(table.programs);
    const std::vector<Call> steps = stepsOfASave(table, false);
    auto firstWrite = std::find(steps.begin(), steps.end(), Call::write);
    auto rename = std::find(steps.begin(), steps.end(), Call::rename);
    ASSERT_TRUE(firstWrite != steps.end() && rename != steps.end()) << describe(steps);
    for (int step : {int(firstWrite - steps.begin()) + 1, int(rename - steps.begin()) + 1}) {
        TempDir dir;
        const std::string path = dir.file("p.dat");
        writeFile(path, oldBytes);
        pid_t pid = saveStoppingBefore(path, table, step);
        // A failed check must not leave the save stopped for ever.
        struct Reaped {
            pid_t pid;
            ~Reaped() {
                if (kill(pid, SIGKILL) == 0) waitpid(pid, nullptr, 0);
            }
        } reaped{pid};
        int status = 0;
        waitpid(pid, &status, WUNTRACED);
        ASSERT_TRUE(WIFSTOPPED(status)) << "step " << step;
        std::vector<std::string> held = dir.entries();
        ASSERT_EQ(held.size(), 2u) << "step " << step << ": no temporary while the save runs";

        EXPECT_TRUE(replaceFileContents(dir.file("other.dat"), newBytes));
        std::vector<std::string> during = dir.entries();
        std::erase(during, "other.dat");
        EXPECT_EQ(during, held) << "step " << step << ": the running save's temporary was taken";

        kill(pid, SIGCONT);
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "step " << step << ": status " << status;
        EXPECT_EQ(readFile(path), newBytes);
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"other.dat", "p.dat"}));
    }
}

// A signal that would end the program waits until the save is over: it leaves no temporary and never
// cuts an overwrite short.
TEST(SaveFaults, AStopSignalDuringASaveEndsTheProgramOnlyWhenTheSaveIsComplete) {
    EditedTable table = modifiedTable();
    const std::string newBytes = formatProgramFile(table.programs);
    for (bool inPlace : {false, true}) {
        const std::vector<Call> steps = stepsOfASave(table, inPlace);
        ASSERT_EQ(count(steps, Call::rename), inPlace ? 0 : 1) << describe(steps);
        for (int signal : {SIGTERM, SIGHUP}) {
            for (int step = 1; step <= int(steps.size()); ++step) {
                std::string what = std::string(strsignal(signal)) + (inPlace ? " in place" : " through a temporary") +
                                   " before " + nameOf(steps[size_t(step - 1)]) + " (step " + std::to_string(step) +
                                   ")";
                TempDir dir;
                std::string path = dir.file("p.dat");
                writeFile(path, oldBytes);
                if (inPlace) {
                    ASSERT_EQ(link(path.c_str(), dir.file("link.dat").c_str()), 0);
                }
                int status = signalledBeforeStep(path, table, step, signal);
                ASSERT_NE(status, -1) << what;
                EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << what << ": status " << status;
                EXPECT_EQ(dir.entries(), namesFor(inPlace)) << what;
                EXPECT_EQ(readFile(path), newBytes) << what;
            }
        }
    }
}

TEST(SaveFaults, KilledAtRandomMomentsTheFileIsAlwaysOneWholeTable) {
    EditedTable a = modifiedTable(), b = modifiedTable();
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

// The rescue copy under the same faults: one whose write fails is taken away and written in the next
// place; one whose sync or close fails is kept, as it is the only one and likely whole.
TEST(SaveFaults, ARescueCopyCutShortGoesElsewhereAndOneNotSyncedOrClosedIsKept) {
    const struct {
        Call call;
        int err;
        RescueWritten written;
        bool inHome;
    } cases[] = {
        {Call::write, ENOSPC, rescueWritten, true},
        {Call::fsync, EIO, rescueMaybeIncomplete, false},
        {Call::close, EIO, rescueMaybeIncomplete, false},
    };
    const ProgramTable table = modifiedTable().programs;
    for (const auto& c : cases) {
        SCOPED_TRACE(nameOf(c.call));
        TempDir work, home;
        int result[2];
        ASSERT_EQ(pipe(result), 0);
        pid_t pid = fork();
        if (pid == 0) {
            if (chdir(work.path().c_str()) != 0) _exit(2);
            setenv("HOME", home.path().c_str(), 1);
            prepareRescuePlaces();
            char name[rescueNameSize];
            armCallFaults({c.call, 1, c.err, 0, false});
            const int written = writeRescueCopy(table, name);
            disarmCallFaults();
            _exit(write(result[1], &written, sizeof written) == sizeof written ? 0 : 3);
        }
        close(result[1]);
        int written = -1;
        EXPECT_EQ(read(result[0], &written, sizeof written), ssize_t(sizeof written));
        close(result[0]);
        waitpid(pid, nullptr, 0);
        EXPECT_EQ(written, c.written);
        EXPECT_EQ((c.inHome ? work : home).entries(), std::vector<std::string>{});
        ASSERT_EQ((c.inHome ? home : work).entries(), std::vector<std::string>{"zevlon7-mentes.dat"});
        EXPECT_EQ(readFile((c.inHome ? home : work) / "zevlon7-mentes.dat"), formatProgramFile(table));
    }
}

}  // namespace
