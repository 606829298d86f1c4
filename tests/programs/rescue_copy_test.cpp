#include "programs/rescue_copy.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>

#include "programs/program_file.h"
#include "tests/support/test_files.h"

namespace {

// The working directory of the test for as long as it lives.
class InDirectory {
public:
    explicit InDirectory(const std::filesystem::path& dir) : before_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~InDirectory() { std::filesystem::current_path(before_); }

private:
    std::filesystem::path before_;
};

ProgramTable editedTable() {
    ProgramTable table;
    setDefaults(table);
    table[9].onHour.setText("21");
    table[9].pulseMark = 'i';
    return table;
}

TEST(RescueCopy, TakesTheFirstFreeNumberAndNeverOpensAnExistingName) {
    TempDir dir;
    InDirectory in(dir.path());
    const ProgramTable table = editedTable();
    char name[rescueNameSize];
    ASSERT_TRUE(writeRescueCopy(table, name));
    EXPECT_STREQ(name, "zevlon7-mentes.dat");

    // Taken names of every kind: a file, a folder, a link that would lead a write elsewhere.
    writeFile(dir / "elsewhere", "not to be written");
    writeFile(dir / "zevlon7-mentes-1.dat", "an older copy");
    std::filesystem::create_directory(dir / "zevlon7-mentes-2.dat");
    std::filesystem::create_symlink(dir / "elsewhere", dir / "zevlon7-mentes-3.dat");
    ASSERT_TRUE(writeRescueCopy(table, name));
    EXPECT_STREQ(name, "zevlon7-mentes-4.dat");

    EXPECT_EQ(readFile(dir / "zevlon7-mentes.dat"), formatProgramFile(table));
    EXPECT_EQ(readFile(dir / "zevlon7-mentes-4.dat"), formatProgramFile(table));
    EXPECT_EQ(readFile(dir / "zevlon7-mentes-1.dat"), "an older copy");
    EXPECT_EQ(readFile(dir / "elsewhere"), "not to be written");
}

TEST(RescueCopy, AFolderThatMayNotBeWrittenGetsNoCopyAndSaysSo) {
    TempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
    pid_t pid = fork();
    if (pid == 0) {
        // Permissions do not bind the superuser; the child gives up that identity first.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
        if (chdir(dir.path().c_str()) != 0) _exit(3);
        char name[rescueNameSize];
        _exit(writeRescueCopy(editedTable(), name) ? 1 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_TRUE(dir.entries().empty());
}

}  // namespace
