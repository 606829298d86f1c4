/*
 * Runs the load and save commands on real files in a temporary folder, with a recording host for
 * messages and scripted dialogs that supply the file name. Each test looks at three things
 * together: the outcome, the table with its modified flag, and what is left on the disk. Saves
 * that need a file size limit, another user or a guard against hanging run in a forked child,
 * which reports through its exit code. The identity cases also compare inode, owner, mode and
 * links before and after, to tell a replaced file from one overwritten in place.
 */
#include "programs/dialogs/file_commands.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <filesystem>

#include "programs/program_file.h"
#include "tests/support/broken_program_files.h"
#include "tests/support/recording_host.h"
#include "tests/support/requirements.h"
#include "tests/support/test_files.h"

namespace {

// The \003 is octal and ends after three digits, so the letter that follows stays text; written as
// \x03, a following B would be read as one more hex digit.
const ShownMessage loadError{"\003Betöltés hiba!", 0x401};
const ShownMessage notProgramFile{"\003Nem megfelelö file !", 0x401};
const ShownMessage saveError{"\003Mentés hiba !", 0x401};

// File dialogs that hold a scripted name and count how many are still alive.
class ScriptedFiles : public FileDialogFactory {
public:
    // Counts itself in the factory's `alive` for as long as it exists. The member is a reference,
    // so the factory must outlive its dialogs.
    struct Dialog : TDialog {
        Dialog(std::string_view title, int& alive) : TDialog(TRect(0, 0, 66, 19), title), alive(alive) { ++alive; }
        ~Dialog() override { --alive; }
        int& alive;
    };

    // Returns a bare new dialog and keeps no pointer to it: the command that asked for it must
    // destroy it, also when the user cancels.
    TDialog* fileDialog(std::string_view title) override { return new Dialog(title, alive); }
    // The same answer whichever dialog asks, so a test sets `answer` before each command.
    std::string fileName(TDialog&) override { return answer; }

    std::string answer;
    int alive = 0;
};

class FileCommands : public testing::Test {
protected:
    // Checked after every test, so each way out of a command, failed or cancelled ones included,
    // has to destroy its dialog.
    void TearDown() override { EXPECT_EQ(files.alive, 0) << "a file dialog was not destroyed"; }

    // Makes the table differ from a fresh one and marks it modified, so that a command that
    // wrongly touches the table or the flag is noticed. One test calls this again to get the same
    // table back.
    void SetUp() override {
        table.programs[4].relays.setText("7");
        table.programs[4].relays.number = 7;
        table.programsModified = true;
    }

    TempDir dir;
    EditedTable table;
    RecordingHost host;
    ScriptedFiles files;
    const std::string oldBytes = "old contents, kept byte for byte\r\n";
};

TEST_F(FileCommands, SaveThenLoadGivesTheTableBackAndClearsTheFlag) {
    files.answer = dir.file("a.dat");
    EXPECT_EQ(saveProgramFile(table, host, files), SaveOutcome::saved);
    EXPECT_FALSE(table.programsModified);
    EXPECT_EQ(readFile(files.answer), formatProgramFile(table.programs));

    EditedTable other;
    // Set beforehand, so that the cleared flag below is the load's doing.
    other.programsModified = true;
    EXPECT_TRUE(loadProgramFile(other, host, files));
    EXPECT_FALSE(other.programsModified);
    EXPECT_EQ(formatProgramFile(other.programs), formatProgramFile(table.programs));
    EXPECT_EQ(other.programs[4].relays.number, 7);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(host.viewTitles, (std::vector<std::string>{"File mentés", "File betöltés"}));
    // The saved file is alone in the folder: no temporary stays behind.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"a.dat"});
}

TEST_F(FileCommands, CancelledDialogsShowNothingAndChangeNothing) {
    std::string before = formatProgramFile(table.programs);
    files.answer = dir.file("never.dat");
    // The file holds a default table, which differs from the edited one. A load in spite of the
    // cancel would change the table, and a save in spite of it would change the file.
    writeFile(files.answer, formatProgramFile(EditedTable().programs));
    // One result for each of the two dialogs, the load's and then the save's.
    host.viewResults = {cmCancel, cmCancel};
    EXPECT_FALSE(loadProgramFile(table, host, files));
    EXPECT_EQ(saveProgramFile(table, host, files), SaveOutcome::cancelled);
    EXPECT_TRUE(table.programsModified);
    EXPECT_EQ(formatProgramFile(table.programs), before);
    EXPECT_EQ(readFile(files.answer), formatProgramFile(EditedTable().programs));
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(FileCommands, LoadFailuresNameTheirCauseAndKeepTableAndFlag) {
    // The first line differs from the right one only in its small k, so the comparison must heed
    // case.
    writeFile(dir.file("wrong.dat"), "kavrenostTarvesz\r\n" + std::string(200, '1'));
    // The right first line and one complete program, then a second one that breaks off after a
    // three-digit field.
    writeFile(dir.file("long.dat"), "KavrenostTarvesz\r\n12 00 12 00 0 0 0 0 0 01 n\r\n123 00");
    // A path that cannot be read as a file, missing or a directory, gives the load error; a file
    // that can be read but holds the wrong contents gives the other message.
    const struct {
        std::string name;
        ShownMessage message;
    } cases[] = {
        {dir.file("missing.dat"), loadError},
        {dir.path().string(), loadError},
        {dir.file("wrong.dat"), notProgramFile},
        {dir.file("long.dat"), notProgramFile},
    };
    std::string before = formatProgramFile(table.programs);
    for (const auto& c : cases) {
        host.messages.clear();
        files.answer = c.name;
        EXPECT_FALSE(loadProgramFile(table, host, files)) << c.name;
        EXPECT_EQ(host.messages, std::vector<ShownMessage>{c.message}) << c.name;
        EXPECT_TRUE(table.programsModified);
        EXPECT_EQ(formatProgramFile(table.programs), before) << c.name;
    }
}

// F3 on the files found broken: one that ends before its 50th program is refused with the table and
// the modified flag as they were, so that no edit is lost under a cleared flag; one that holds 50
// programs loads as it stands, out-of-range values and all.
TEST_F(FileCommands, LoadRefusesAFileThatEndsBeforeItsFiftiethProgram) {
    const std::string before = formatProgramFile(table.programs);
    for (const brokenfiles::BrokenFile& f : brokenfiles::brokenFiles()) {
        SCOPED_TRACE(f.name);
        files.answer = dir.file("broken.dat");
        writeFile(files.answer, f.bytes);
        host.messages.clear();
        // Set again for each file, because a file that loads clears it.
        table.programsModified = true;
        EXPECT_EQ(loadProgramFile(table, host, files), !f.menuRefuses);
        if (f.menuRefuses) {
            EXPECT_EQ(host.messages, std::vector<ShownMessage>{notProgramFile});
            EXPECT_TRUE(table.programsModified);
            EXPECT_EQ(formatProgramFile(table.programs), before);
        } else {
            EXPECT_TRUE(host.messages.empty());
            EXPECT_FALSE(table.programsModified);
            // A file that loaded has replaced the table. It is built anew, so that `before` still
            // describes it when a later file is refused.
            table = EditedTable();
            SetUp();
        }
    }
}

TEST_F(FileCommands, SaveReplacesAnExistingFileKeepingItsPermissions) {
    files.answer = dir.file("keep.dat");
    writeFile(files.answer, oldBytes);
    // Set explicitly after writing, so that the mode does not depend on the umask of whoever runs
    // the tests.
    ASSERT_EQ(chmod(files.answer.c_str(), 0640), 0);
    EXPECT_EQ(saveProgramFile(table, host, files), SaveOutcome::saved);
    EXPECT_EQ(readFile(files.answer), formatProgramFile(table.programs));
    struct stat st;
    ASSERT_EQ(stat(files.answer.c_str(), &st), 0);
    // The mask drops the file type and keeps the permission bits with setuid, setgid and sticky.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"keep.dat"});
}

TEST_F(FileCommands, SaveWritesThroughASymlinkToTheFileItNames) {
    std::filesystem::create_directory(dir.path() / "real");
    writeFile(dir.file("real/target.dat"), oldBytes);
    // A relative target is resolved from the link's own folder, not from the working directory of
    // the test.
    std::filesystem::create_symlink("real/target.dat", dir.path() / "link.dat");
    // Points to a file that does not exist yet: the save has to create it there.
    std::filesystem::create_symlink(dir.path() / "nowhere.dat", dir.path() / "dangling.dat");

    files.answer = dir.file("link.dat");
    EXPECT_EQ(saveProgramFile(table, host, files), SaveOutcome::saved);
    // A rename onto the link's own name would have put a plain file in its place and left the
    // target old.
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "link.dat"));
    EXPECT_EQ(readFile(dir.file("real/target.dat")), formatProgramFile(table.programs));

    files.answer = dir.file("dangling.dat");
    EXPECT_EQ(saveProgramFile(table, host, files), SaveOutcome::saved);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "dangling.dat"));
    EXPECT_EQ(readFile(dir.file("nowhere.dat")), formatProgramFile(table.programs));
    EXPECT_TRUE(host.messages.empty());
}

// Runs a save in a child process (for limits and identities that must not touch the test runner)
// and tells whether it failed the way it should: failed outcome, the message, the flag kept.
bool saveFailsInChild(EditedTable& table, const std::string& path, void (*prepare)()) {
    // The child works on its own copy of the table, so the caller's table and flag stay as they
    // are whatever the save does.
    pid_t pid = fork();
    if (pid == 0) {
        prepare();
        RecordingHost host;
        ScriptedFiles files;
        files.answer = path;
        bool ok = saveProgramFile(table, host, files) == SaveOutcome::failed && table.programsModified &&
                  host.messages == std::vector<ShownMessage>{saveError};
        // _exit leaves without the exit handlers and buffered output inherited from the test
        // runner, which would otherwise run or appear twice.
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal has not exited, so it counts as a wrong failure too.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(FileCommands, AWriteCutShortByAFileSizeLimitLeavesTheOldFile) {
    files.answer = dir.file("limited.dat");
    writeFile(files.answer, oldBytes);
    EXPECT_TRUE(saveFailsInChild(table, files.answer, [] {
        // By default this signal would kill the child at the limit; ignored, it lets the write
        // fail with an error that the save must handle.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{100, 100};
        setrlimit(RLIMIT_FSIZE, &limit);
    }));
    // The old contents survive only if the new ones are not written over them before they are
    // complete.
    EXPECT_EQ(readFile(files.answer), oldBytes);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"limited.dat"});
}

// Who saves, and as whom the files of a case are set up: the superuser saves as the unprivileged user
// "nobody" (whom permissions bind) and can give files to other owners; anyone else saves as themself.
struct Identity {
    uid_t saver;
    gid_t saverGroup;
    bool canGiveOwners;
};

Identity identity() {
    // 65534 is the usual number of "nobody" and its group on Linux.
    if (geteuid() == 0) return {65534, 65534, true};
    return {geteuid(), getegid(), false};
}

// Names an owner by role; runIdentityCase turns `root` into id 0 and `saver` into the id of
// whoever saves.
enum class Owner { saver, root };
// `replaced` is a new inode under the old name, `overwritten` the same inode with new contents,
// `refused` the old file untouched and a failed save.
enum class After { replaced, overwritten, refused };

struct IdentityCase {
    const char* what;
    // Without write permission here no temporary can be made beside the file, which leaves only
    // writing into the file itself.
    mode_t folderMode;
    Owner fileOwner, fileGroup;
    mode_t fileMode;
    bool secondLink;
    bool asSuperuser;  // the superuser itself saves
    After after;
};

// Sets up one file as the case describes, saves over it in a child with the saver's identity, then
// compares contents, owner, mode, links and inode with what was there before.
void runIdentityCase(const IdentityCase& c, const Identity& who) {
    SCOPED_TRACE(c.what);
    TempDir top;
    // Lets the unprivileged saver pass through the temporary folder to the one inside it.
    ASSERT_EQ(chmod(top.path().c_str(), 0755), 0);
    std::string folder = top.file("folder"), path = folder + "/keep.dat", link = folder + "/other-name.dat";
    std::filesystem::create_directory(folder);
    const std::string oldBytes = std::string(2000, 'o');  // longer than a table: an overwrite must cut it
    writeFile(path, oldBytes);
    uid_t uid = c.fileOwner == Owner::root ? 0 : who.saver;
    gid_t gid = c.fileGroup == Owner::root ? 0 : who.saverGroup;
    ASSERT_EQ(chown(path.c_str(), uid, gid), 0);
    ASSERT_EQ(chmod(path.c_str(), c.fileMode), 0);
    if (c.secondLink) {
        ASSERT_EQ(::link(path.c_str(), link.c_str()), 0);
    }
    // The folder's owner and mode come last: once it is 0555, a runner without privileges could no
    // longer create the file or its link in it.
    ASSERT_EQ(chown(folder.c_str(), who.saver, who.saverGroup), 0);
    ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
    struct stat before;
    // Taken after the link is made, so the link count to be kept is 2 where there is a second
    // name.
    ASSERT_EQ(stat(path.c_str(), &before), 0);

    EditedTable table;
    table.programs[4].relays.setText("7");
    table.programsModified = true;
    pid_t pid = fork();
    if (pid == 0) {
        // The order matters: setuid comes last because it gives up the right to do the other two.
        // The extra groups are dropped so that none of the runner's groups gives the saver access.
        if (!c.asSuperuser && geteuid() != who.saver &&
            (setgroups(0, nullptr) != 0 || setgid(who.saverGroup) != 0 || setuid(who.saver) != 0))
            _exit(3);
        RecordingHost host;
        ScriptedFiles files;
        files.answer = path;
        SaveOutcome outcome = saveProgramFile(table, host, files);
        bool saved = outcome == SaveOutcome::saved && !table.programsModified && host.messages.empty();
        bool failed = outcome == SaveOutcome::failed && table.programsModified &&
                      host.messages == std::vector<ShownMessage>{saveError};
        _exit(saved ? 0 : failed ? 1 : 2);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // Opened up again so that the file can be looked at and the temporary folder emptied.
    chmod(folder.c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 3) << "could not save as the unprivileged user";
    EXPECT_EQ(WEXITSTATUS(status), c.after == After::refused ? 1 : 0) << "0 saved, 1 refused, 2 neither";

    struct stat after;
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(readFile(path), c.after == After::refused ? oldBytes : formatProgramFile(table.programs));
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_nlink, before.st_nlink);
    // A rename brings in the temporary's inode, while writing in place keeps the old one, so the
    // inode number shows which way the save went.
    if (c.after == After::replaced) {
        EXPECT_NE(after.st_ino, before.st_ino) << "not saved through a temporary";
    } else {
        EXPECT_EQ(after.st_ino, before.st_ino) << "the file itself was not kept";
    }
    // Both names must show the same contents; a rename would have left the second one with the old
    // file.
    if (c.secondLink) {
        EXPECT_EQ(readFile(link), readFile(path));
    }
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names.size(), c.secondLink ? 2u : 1u) << "a temporary was left";
}

// A save keeps the file itself: its owner, group, mode and hard links. Where a rename through a
// temporary could not, the file is overwritten in place.
TEST(SaveIdentity, TheSaversOwnFilesKeepWhatTheyAre) {
    // The modes choose the way: 0755 allows a temporary in the folder; 0555 forbids it, but a file
    // of 0644 can still be written; with 0444 as well, neither way is open.
    const IdentityCase cases[] = {
        {"an ordinary file", 0755, Owner::saver, Owner::saver, 0640, false, false, After::replaced},
        {"a file with a second name", 0755, Owner::saver, Owner::saver, 0640, true, false, After::overwritten},
        {"a folder that may not be written", 0555, Owner::saver, Owner::saver, 0644, false, false, After::overwritten},
        {"a folder and a file that may not be written", 0555, Owner::saver, Owner::saver, 0444, false, false,
         After::refused},
    };
    for (const IdentityCase& c : cases) runIdentityCase(c, identity());
}

TEST(SaveIdentity, AnotherOwnersFileKeepsItsOwnerAndGroup) {
    const Identity who = identity();
    if (!who.canGiveOwners) GTEST_SKIP() << "files of other owners need the superuser to set up";
    // An unprivileged saver cannot give a new file to another owner or to a group it is not in, so
    // the first two are written in place. The superuser can, so the third may go through a
    // temporary.
    const IdentityCase cases[] = {
        {"another user's file the saver may write", 0755, Owner::root, Owner::root, 0666, false, false,
         After::overwritten},
        {"a group the saver is not in", 0755, Owner::saver, Owner::root, 0664, false, false, After::overwritten},
        {"the superuser saving another user's file", 0755, Owner::saver, Owner::saver, 0640, false, true,
         After::replaced},
    };
    for (const IdentityCase& c : cases) runIdentityCase(c, who);
}

TEST_F(FileCommands, TheLongestNameThatCanBeLoadedCanBeSaved) {
    // 251 + 4 = 255 bytes, the longest file name common Linux file systems take. A temporary named
    // by adding to this name would be too long.
    files.answer = dir.file(std::string(251, 'n') + ".dat");
    EXPECT_EQ(saveProgramFile(table, host, files), SaveOutcome::saved);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(dir.entries(), std::vector<std::string>{std::string(251, 'n') + ".dat"});
    EditedTable other;
    EXPECT_TRUE(loadProgramFile(other, host, files));
    EXPECT_EQ(formatProgramFile(other.programs), formatProgramFile(table.programs));
}

TEST_F(FileCommands, AFullDeviceIsASaveFailure) {
    // Device 1, 7 is the one on Linux where every write fails for lack of space, although opening
    // it succeeds.
    requireDevice("/dev/full", 1, 7);
    files.answer = "/dev/full";
    EXPECT_EQ(saveProgramFile(table, host, files), SaveOutcome::failed);
    EXPECT_EQ(host.messages, std::vector<ShownMessage>{saveError});
    EXPECT_TRUE(table.programsModified);
}

TEST_F(FileCommands, APipeWithNoReaderIsASaveFailureNotAHang) {
    files.answer = dir.file("pipe.dat");
    ASSERT_EQ(mkfifo(files.answer.c_str(), 0600), 0);
    pid_t child = fork();
    if (child == 0) {
        // Opening a pipe for writing normally waits for a reader. Should the save wait, the alarm
        // kills the child after 5 seconds and the check of its status fails, instead of the whole
        // run standing still.
        alarm(5);
        _exit(saveProgramFile(table, host, files) == SaveOutcome::failed ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

TEST_F(FileCommands, ANameInAMissingDirectoryIsASaveFailure) {
    // The folder "no" does not exist, so neither the file nor a temporary beside it can be
    // created.
    files.answer = dir.file("no/such.dat");
    EXPECT_EQ(saveProgramFile(table, host, files), SaveOutcome::failed);
    EXPECT_EQ(host.messages, std::vector<ShownMessage>{saveError});
    EXPECT_TRUE(table.programsModified);
}

}  // namespace
