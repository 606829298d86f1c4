// Creating a file only where no name is: the final step of a command's read without --force.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cerrno>
#include <filesystem>

#include "programs/file_replace.h"
#include "tests/support/test_files.h"

// The taken names include both kinds of link. A check that follows links finds nothing behind the
// dangling one, and a write through it would create nowhere.dat, hence the look for that file at
// the end.
TEST(CreateFileContents, MakesANewFileAndNeverReplacesAnyName) {
    TempDir dir;
    writeFile(dir / "taken.dat", "kept");
    std::filesystem::create_symlink("taken.dat", dir.path() / "link.dat");
    std::filesystem::create_symlink("nowhere.dat", dir.path() / "dangling.dat");
    std::filesystem::create_directory(dir.path() / "folder.dat");

    ASSERT_TRUE(createFileContents(dir / "new.dat", "table"));
    EXPECT_EQ(readFile(dir / "new.dat"), "table");
    struct stat st;
    ASSERT_EQ(stat((dir / "new.dat").c_str(), &st), 0);
    // A file put in place by hard-linking a temporary would count 2 until the temporary's name is
    // removed.
    EXPECT_EQ(st.st_nlink, 1u) << "a second name was left behind";

    for (const char* name : {"taken.dat", "link.dat", "dangling.dat", "folder.dat", "new.dat"}) {
        SCOPED_TRACE(name);
        // Cleared first, so that an EEXIST left by the previous name cannot satisfy the check.
        errno = 0;
        EXPECT_FALSE(createFileContents(dir / name, "other"));
        EXPECT_EQ(errno, EEXIST);
    }
    EXPECT_EQ(readFile(dir / "taken.dat"), "kept");
    EXPECT_EQ(readFile(dir / "new.dat"), "table");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "nowhere.dat"));
    EXPECT_EQ(dir.entries(),
              (std::vector<std::string>{"dangling.dat", "folder.dat", "link.dat", "new.dat", "taken.dat"}))
        << "a temporary stayed";

    // A missing folder must be told apart from a taken name.
    errno = 0;
    EXPECT_FALSE(createFileContents(dir / "none/x.dat", "table"));
    EXPECT_EQ(errno, ENOENT);
}
