// A save keeps what the file is besides its contents: its mode bits, its ACL and extended
// attributes, never widening a permission; and it works in a folder where files may only be added.
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>

#include "programs/program_file.h"
#include "programs/program_save.h"
#include "tests/support/test_files.h"

namespace {

// The user who saves: "nobody" for the superuser, whom permissions and the kernel's mode rules do not
// bind; anyone else saves as himself.
const uid_t saver = geteuid() == 0 ? 65534 : geteuid();
const gid_t saverGroup = geteuid() == 0 ? 65534 : getegid();

ProgramTable editedTable() {
    ProgramTable table;
    setDefaults(table);
    table[3].relays.setText("5");
    return table;
}

// Saves `table` to `path` in a child as the saver; whether the save said it was done.
bool savedAsSaver(const std::string& path) {
    pid_t pid = fork();
    if (pid == 0) {
        if (geteuid() != saver && (setgroups(0, nullptr) != 0 || setgid(saverGroup) != 0 || setuid(saver) != 0))
            _exit(2);
        _exit(saveProgramTable(editedTable(), path) ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A folder of the saver's with one file of the saver's in it, and a second name for it on request,
// which makes the save write in place.
struct SaverFolder {
    TempDir top;
    std::string folder = top / "folder", path = folder + "/keep.dat";
    SaverFolder(mode_t mode, bool secondName) {
        EXPECT_EQ(chmod(top.path().c_str(), 0755), 0);
        std::filesystem::create_directory(folder);
        writeFile(path, std::string(3000, 'o'));
        if (secondName) {
            EXPECT_EQ(link(path.c_str(), (folder + "/other.dat").c_str()), 0);
        }
        for (const std::string& p : {folder, path}) EXPECT_EQ(chown(p.c_str(), saver, saverGroup), 0);
        EXPECT_EQ(chmod(path.c_str(), mode), 0);
    }
    size_t entries() const { return size_t(std::distance(std::filesystem::directory_iterator(folder), {})); }
};

TEST(SaveKeeps, EveryModeBitThroughTheTemporaryAndInPlace) {
    // The set-id bits a write by one who may not keep them takes away (a set-group-ID file that the
    // group may run; a set-user-ID file), a group folder's set-group-ID file, the sticky bit.
    for (mode_t mode : {02664, 02674, 04664, 06674, 01664, 0600}) {
        for (bool inPlace : {false, true}) {
            SCOPED_TRACE(std::to_string(mode) + (inPlace ? " in place" : " through a temporary"));
            SaverFolder f(mode, inPlace);
            struct stat before, after;
            ASSERT_EQ(stat(f.path.c_str(), &before), 0);
            ASSERT_EQ(before.st_mode & 07777, mode) << "the mode could not be set up";
            ASSERT_TRUE(savedAsSaver(f.path));
            ASSERT_EQ(stat(f.path.c_str(), &after), 0);
            EXPECT_EQ(readFile(f.path), formatProgramFile(editedTable()));
            EXPECT_EQ(after.st_mode & 07777, mode);
            EXPECT_EQ(after.st_ino == before.st_ino, inPlace);
        }
    }
}

// Runs a command of the acl and attr packages; false when it is missing or the file system refuses.
bool run(const std::string& command) { return std::system((command + " 2>/dev/null").c_str()) == 0; }

// Every extended attribute of a file, the ACL (system.posix_acl_access) among them.
std::map<std::string, std::string> attributesOf(const std::string& path) {
    std::map<std::string, std::string> all;
    char names[4096];
    ssize_t n = llistxattr(path.c_str(), names, sizeof names);
    for (ssize_t at = 0; at < n; at += ssize_t(std::string_view(names + at).size()) + 1) {
        char value[4096];
        ssize_t size = lgetxattr(path.c_str(), names + at, value, sizeof value);
        all[names + at] = size >= 0 ? std::string(value, size_t(size)) : "(unreadable)";
    }
    return all;
}

TEST(SaveKeeps, TheAclAndTheExtendedAttributesWithoutWideningAPermission) {
    for (bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "in place" : "through a temporary");
        SaverFolder f(0640, inPlace);
        // A reader more, and a mask that lets the named entries write: the group bits of the mode then
        // show the mask, and the owning group itself may only read.
        if (!run("setfacl -m u:root:rw,g::r,m::rw " + f.path) || !run("setfattr -n user.origin -v kert " + f.path))
            GTEST_SKIP() << "setfacl or setfattr (packages acl and attr) missing, or no ACLs on this file system";
        const auto before = attributesOf(f.path);
        ASSERT_TRUE(before.count("system.posix_acl_access") && before.count("user.origin"));
        struct stat st;
        ASSERT_EQ(stat(f.path.c_str(), &st), 0);
        ASSERT_TRUE(savedAsSaver(f.path));
        EXPECT_EQ(attributesOf(f.path), before);
        struct stat now;
        ASSERT_EQ(stat(f.path.c_str(), &now), 0);
        EXPECT_EQ(now.st_mode, st.st_mode);
        EXPECT_EQ(readFile(f.path), formatProgramFile(editedTable()));
        EXPECT_EQ(f.entries(), inPlace ? 2u : 1u) << "a temporary was left";
    }
}

TEST(SaveKeeps, NoAclTheFolderWouldGiveANewFileIsAddedToAnOldOne) {
    SaverFolder f(0640, false);
    if (!run("setfacl -d -m u:root:rw,g::rw,o::rw " + f.folder))
        GTEST_SKIP() << "setfacl (package acl) missing, or no ACLs on this file system";
    ASSERT_TRUE(attributesOf(f.path).empty());
    ASSERT_TRUE(savedAsSaver(f.path));
    EXPECT_TRUE(attributesOf(f.path).empty());
    struct stat st;
    ASSERT_EQ(stat(f.path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Where files may only be added (chattr +a), no temporary can be renamed over the file or removed:
// the save writes in place, and a new file directly, and leaves nothing behind.
TEST(SaveKeeps, AFolderWhereFilesMayOnlyBeAddedIsWrittenInPlace) {
    SaverFolder f(0644, false);
    if (!run("chattr +a " + f.folder)) GTEST_SKIP() << "no append-only folders here (chattr +a needs the superuser)";
    struct stat before, after;
    ASSERT_EQ(stat(f.path.c_str(), &before), 0);
    const bool savedOld = savedAsSaver(f.path), savedNew = savedAsSaver(f.folder + "/new.dat");
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(f.folder)) names.push_back(e.path().filename());
    run("chattr -a " + f.folder);
    EXPECT_TRUE(savedOld);
    EXPECT_TRUE(savedNew);
    ASSERT_EQ(stat(f.path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(readFile(f.path), formatProgramFile(editedTable()));
    EXPECT_EQ(readFile(f.folder + "/new.dat"), formatProgramFile(editedTable()));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"keep.dat", "new.dat"})) << "a temporary was left";
}

}  // namespace
