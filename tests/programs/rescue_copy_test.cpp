#include "programs/rescue_copy.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <functional>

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
    ASSERT_EQ(writeRescueCopy(table, name), rescueWritten);
    EXPECT_EQ(name, dir / "zevlon7-mentes.dat");

    // Taken names of every kind: a file, a folder, a link that would lead a write elsewhere.
    writeFile(dir / "elsewhere", "not to be written");
    writeFile(dir / "zevlon7-mentes-1.dat", "an older copy");
    std::filesystem::create_directory(dir / "zevlon7-mentes-2.dat");
    std::filesystem::create_symlink(dir / "elsewhere", dir / "zevlon7-mentes-3.dat");
    ASSERT_EQ(writeRescueCopy(table, name), rescueWritten);
    EXPECT_EQ(name, dir / "zevlon7-mentes-4.dat");

    EXPECT_EQ(readFile(dir / "zevlon7-mentes.dat"), formatProgramFile(table));
    EXPECT_EQ(readFile(dir / "zevlon7-mentes-4.dat"), formatProgramFile(table));
    EXPECT_EQ(readFile(dir / "zevlon7-mentes-1.dat"), "an older copy");
    EXPECT_EQ(readFile(dir / "elsewhere"), "not to be written");
}

// The user whom permissions bind: "nobody" for the superuser, whom they do not; anyone else is himself.
const uid_t saver = geteuid() == 0 ? 65534 : geteuid();
const gid_t saverGroup = geteuid() == 0 ? 65534 : getegid();

constexpr int skipped = 77;

struct Rescued {
    int written = -1;  // a RescueWritten; -1 when the child did not say
    std::string name;
    bool skipped = false;
};

// Writes the copy in a child working in `work` with `home` for its home folder, as the saver. Before
// it gives up the superuser's rights, `arrange` runs in the working directory (it may end the child
// with `skipped`). Both folders are the saver's.
Rescued rescueInChild(const std::string& work, const std::string& home, const std::function<void()>& arrange) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        umask(022);
        if (chdir(work.c_str()) != 0) _exit(3);
        if (arrange) arrange();
        if (geteuid() != saver && (setgroups(0, nullptr) != 0 || setgid(saverGroup) != 0 || setuid(saver) != 0))
            _exit(2);
        setenv("HOME", home.c_str(), 1);
        prepareRescuePlaces();
        char name[rescueNameSize];
        const int written = writeRescueCopy(editedTable(), name);
        std::string said = std::to_string(written) + " " + name;
        _exit(write(pipeFds[1], said.data(), said.size()) == ssize_t(said.size()) ? 0 : 4);
    }
    close(pipeFds[1]);
    std::string said;
    char chunk[4096];
    for (ssize_t n; (n = read(pipeFds[0], chunk, sizeof chunk)) > 0;) said.append(chunk, size_t(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    Rescued r;
    r.skipped = WIFEXITED(status) && WEXITSTATUS(status) == skipped;
    if (said.size() > 2) {
        r.written = said[0] - '0';
        r.name = said.substr(2);
    }
    return r;
}

// A small file system of its own in the working directory, filled up: a copy's write fails there.
void mountFullFolder() {
    if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", ".", "tmpfs", 0, "size=16k,mode=0777") != 0)
        _exit(skipped);
    // The folder now seen is the one mounted over the old.
    if (chdir("..") != 0 || chdir("work") != 0) _exit(3);
    int fd = open("filler", O_WRONLY | O_CREAT, 0644);
    char block[4096] = {};
    while (write(fd, block, sizeof block) > 0) {}
    close(fd);
}

enum class Where { work, home, varTmp };

TEST(RescueCopy, GoesToTheHomeFolderOrVarTmpWhenTheWorkingDirectoryTakesNone) {
    struct Case {
        const char* what;
        mode_t workMode, homeMode;
        std::function<void()> arrange;
        Where where;
    };
    const Case cases[] = {
        {"a working directory that takes it", 0755, 0700, nullptr, Where::work},
        {"a working directory that may not be written", 0555, 0700, nullptr, Where::home},
        {"a working directory that is gone", 0755, 0700, [] { rmdir("../work"); }, Where::home},
        {"a full working directory", 0755, 0700, mountFullFolder, Where::home},
        {"neither the working directory nor the home folder may be written", 0555, 0500, nullptr, Where::varTmp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir top;
        ASSERT_EQ(chmod(top.path().c_str(), 0755), 0);
        const std::string work = top / "work", home = top / "home";
        for (const std::string& d : {work, home}) {
            std::filesystem::create_directory(d);
            ASSERT_EQ(chown(d.c_str(), saver, saverGroup), 0);
        }
        ASSERT_EQ(chmod(work.c_str(), c.workMode), 0);
        ASSERT_EQ(chmod(home.c_str(), c.homeMode), 0);

        const Rescued r = rescueInChild(work, home, c.arrange);
        if (r.skipped) {
            std::cout << "[  SKIPPED ] " << c.what << ": no file system of its own can be mounted here\n";
            continue;
        }
        ASSERT_EQ(r.written, rescueWritten) << r.name;
        const std::string folder = c.where == Where::work ? work : c.where == Where::home ? home : "/var/tmp";
        EXPECT_EQ(std::filesystem::path(r.name).parent_path(), folder);
        EXPECT_EQ(std::filesystem::path(r.name).filename().string().rfind("zevlon7-mentes", 0), 0u) << r.name;
        struct stat st;
        ASSERT_EQ(lstat(r.name.c_str(), &st), 0) << r.name;
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_uid, saver);
        // Outside the working directory, where others may look, only the user may read it.
        EXPECT_EQ(st.st_mode & 0777, c.where == Where::work ? 0644u : 0600u);
        EXPECT_EQ(readFile(r.name), formatProgramFile(editedTable()));
        if (c.where == Where::varTmp) std::filesystem::remove(r.name);
        if (c.where != Where::work && std::filesystem::exists(work)) {
            for (const auto& e : std::filesystem::directory_iterator(work))
                EXPECT_NE(e.path().filename().string().rfind("zevlon7-mentes", 0), 0u) << "a copy was left in " << work;
        }
        chmod(work.c_str(), 0755);
        chmod(home.c_str(), 0755);
    }
}

}  // namespace
