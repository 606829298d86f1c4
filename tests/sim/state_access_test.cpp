// The state file's check at start: each reason the unit could not keep its state, named.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "sim/state_access.h"
#include "tests/support/test_files.h"

TEST(StateAccess, AFileThatCanBeKeptPassesAndNothingIsLeftBesideIt) {
    TempDir dir;
    EXPECT_EQ(stateFileProblem(dir / "fresh.state"), "");
    writeFile(dir / "old.state", "clock 01 01 00 00 00\n");
    EXPECT_EQ(stateFileProblem(dir / "old.state"), "");
    EXPECT_EQ(readFile(dir / "old.state"), "clock 01 01 00 00 00\n");
    // The check of fresh.state must not leave that file behind either, so the one written by the
    // test is all the folder holds.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"old.state"});
}

TEST(StateAccess, EachPlaceItCannotBeKeptInSaysWhy) {
    TempDir dir;
    std::filesystem::create_directory(dir / "folder");
    // A plain open of a pipe for writing waits for a reader, and there is none here, so a check
    // that did that would hang instead of answering.
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0644), 0);
    writeFile(dir / "plain", "x");
    const std::pair<std::string, std::string> cases[] = {
        {dir / "no-such-folder/s.state", "cannot be written: No such file or directory"},
        {dir / "folder", "Is a directory"},
        {dir / "pipe", "not a regular file"},
        {dir / "plain/s.state", "Not a directory"},
    };
    for (const auto& [path, why] : cases) EXPECT_EQ(stateFileProblem(path), why) << path;
}

TEST(StateAccess, AFolderThatMayNotBeWrittenIsReported) {
    TempDir dir;
    // The superuser may write anywhere: the check runs as a user without the right to write the folder.
    const uid_t user = geteuid() == 0 ? 65534 : geteuid();
    ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
    // Giving up root cannot be undone within a process, so a child does it and the test keeps its
    // own rights.
    pid_t pid = fork();
    if (pid == 0) {
        // The group goes first, because after setuid the process may no longer change it. Exit 2
        // means the rights could not be dropped, 1 a wrong answer and 0 the expected one.
        if (geteuid() != user && (setgid(user) != 0 || setuid(user) != 0)) _exit(2);
        // _exit skips the destructors and exit handlers, so the child does not run the cleanup of
        // the folder that the parent still owns.
        _exit(stateFileProblem(dir / "s.state") == "cannot be written: Permission denied" ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the unwritable folder was not reported";
}
