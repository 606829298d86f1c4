// zevlon7-helpc from a shell: which files it writes, and that nothing else is ever lost.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/test_files.h"
#include "tools/help_compiler.h"
#include "tools/help_outputs.h"

namespace {

namespace fs = std::filesystem;

// A nameless ^Z topic, which has no symbol, and a name too long for the symbol field.
const std::string source = ".topic First\nx\n\x1A\nw\n.topic Index=0, TopicWithAVeryLongName\ny\n.topic Last\nz\n";
// Neither text is what `source` compiles to, so they show whether an earlier file was left alone
// or replaced.
const std::string oldHelp = "the help file of an earlier run\n", oldSymbols = "the symbols of an earlier run\n";

// The status stays undecoded so that the caller can tell an exit from an ending signal. `errors`
// collects what the compiler writes to stderr.
struct HelpcRun {
    int status;  // as waitpid gives it
    std::string errors;
};

// The compiler in `dir`, on `args`; `limit` runs in the child just before it starts.
HelpcRun helpc(const TempDir& dir, const std::vector<std::string>& args, const std::function<void()>& limit) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {-1, "no pipe"};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], 2);
        close(pipeFds[0]);
        // Done in the child, so relative names in `args` are looked up in the test's folder while
        // the test program stays where it is. The statuses 126 and 127 differ from those the table
        // expects and so show a failed start.
        if (chdir(dir.path().c_str()) != 0) _exit(126);
        // Size limits, the umask and ignored signals all survive execv, so what is set here
        // governs the compiler and not the test program.
        if (limit) limit();
        std::vector<char*> argv{const_cast<char*>(HELPC_PATH)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // The path is resolved after the chdir, so HELPC_PATH has to be absolute.
        execv(HELPC_PATH, argv.data());
        _exit(127);
    }
    // While the parent held a write end too, the read below would never meet the end of the pipe.
    close(pipeFds[1]);
    HelpcRun run{0, {}};
    char chunk[4096];
    // Drained before waitpid: a compiler that filled the pipe would otherwise block while the
    // parent waited for it.
    for (ssize_t n; (n = read(pipeFds[0], chunk, sizeof chunk)) > 0;) run.errors.append(chunk, size_t(n));
    close(pipeFds[0]);
    waitpid(pid, &run.status, 0);
    return run;
}

// Writes past this size fail, or (with the signal's own action) end the compiler mid-write.
void fileSizeLimit(bool killed) {
    // The limit is 100 bytes for a regular file; the pipe for stderr is not subject to it. With
    // SIGXFSZ ignored the write fails with an error the compiler can report, and with the default
    // action the signal ends it. The core size of 0 keeps a dump out of the folder, whose entries
    // are compared.
    const rlimit size{100, 100}, noCore{0, 0};
    setrlimit(RLIMIT_FSIZE, &size);
    setrlimit(RLIMIT_CORE, &noCore);
    signal(SIGXFSZ, killed ? SIG_DFL : SIG_IGN);
}

bool isTemporary(const std::string& name) { return name.rfind(".zevlon7-helpc-", 0) == 0; }

// A device the compiler must refuse, named `name` in the test's folder. A fault would replace what the
// name leads to, so the superuser gets a device node of its own rather than the system's; other users
// reach the system's device, which they could not replace.
void makeDevice(TempDir& d, const char* name, unsigned minor) {
    // The later look at the folder follows links, so either way the entry counts as a device.
    // Minor 7 is full; the callers' other value, 3, is null.
    if (geteuid() != 0) {
        fs::create_symlink(std::string("/dev/") + (minor == 7 ? "full" : "null"), d / name);
        return;
    }
    EXPECT_EQ(mknod((d / name).c_str(), S_IFCHR | 0666, makedev(1, minor)), 0) << "mknod " << name;
}

// Being the superuser is not enough everywhere, for instance in a container without that
// privilege, so one node is made on trial. Other users need only links.
bool mayMakeDevices() {
    if (geteuid() != 0) return true;
    TempDir probe;
    return mknod((probe / "probe").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
}

// Masks off the file type. A missing file gives 0, which fails the comparison with the expected
// mode.
mode_t modeOf(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

}  // namespace

TEST(HelpCompilerFiles, EachCommandLineWritesItsFilesOrLeavesEveryFileAsItWas) {
    if (!mayMakeDevices()) GTEST_SKIP() << "the superuser here may not make device nodes (mknod)";
    const HelpCompileResult compiled = compileHelp(source);
    ASSERT_TRUE(compiled.ok);
    ASSERT_GT(compiled.file.size(), 100u) << "the size limit must cut the help file";
    const std::string help = compiled.file;
    // First opens the count at 3, Index restarts it at 0, and so its second name gets 1 and Last
    // 2. The ^Z topic takes no number. The 22-letter name overruns the field of 20 and keeps one
    // blank before the =.
    const std::string symbols =
        "const int\n"
        "  hcFirst                = 3,\n"
        "  hcIndex                = 0,\n"
        "  hcLast                 = 2,\n"
        "  hcTopicWithAVeryLongName = 1;\n";
    auto oldOutputs = [](TempDir& d) {
        writeFile(d / "o.hlp", oldHelp);
        writeFile(d / "o.h", oldSymbols);
    };
    struct Case {
        const char* what;
        std::function<void(TempDir&)> setUp;
        std::vector<std::string> args;
        int exit;                                  // the exit status, or minus the signal that ended the compiler
        std::map<std::string, std::string> files;  // every entry of the folder afterwards, and its bytes
        std::string error;                         // a part of what the compiler says
        std::function<void()> limit = nullptr;
    } cases[] = {
        {"both files written", nullptr, {"s.txt", "o.hlp", "o.h"}, 0, {{"o.hlp", help}, {"o.h", symbols}}, ""},
        {"earlier files replaced", oldOutputs, {"s.txt", "o.hlp", "o.h"}, 0, {{"o.hlp", help}, {"o.h", symbols}}, ""},
        {"OUTPUT is the source",
         nullptr,
         {"s.txt", "s.txt"},
         2,
         {},
         "s.txt: is the source itself; it is not overwritten\nusage: "},
        {"SYMBOLS is the source", nullptr, {"s.txt", "o.hlp", "s.txt"}, 2, {}, "s.txt: is the source itself"},
        {"OUTPUT a symbolic link to the source",
         [](TempDir& d) { fs::create_symlink("s.txt", d / "l.hlp"); },
         {"s.txt", "l.hlp"},
         2,
         {{"l.hlp", source}},
         "l.hlp: is the source itself"},
        {"SYMBOLS a hard link to the source",
         [](TempDir& d) { fs::create_hard_link(d / "s.txt", d / "h.h"); },
         {"s.txt", "o.hlp", "h.h"},
         2,
         {{"h.h", source}},
         "h.h: is the source itself"},
        {"SYMBOLS is OUTPUT by another name",
         nullptr,
         {"s.txt", "o.hlp", "./o.hlp"},
         2,
         {},
         "./o.hlp: is the help file as well"},
        {"SYMBOLS a link to OUTPUT",
         [](TempDir& d) {
             // Both names lead to one file, so both must still show the old help.
             writeFile(d / "o.hlp", oldHelp);
             fs::create_symlink("o.hlp", d / "l.h");
         },
         {"s.txt", "o.hlp", "l.h"},
         2,
         {{"o.hlp", oldHelp}, {"l.h", oldHelp}},
         "l.h: is the help file as well"},
        {"SYMBOLS a device",
         [&](TempDir& d) {
             // With earlier outputs in place the row shows that the help file is not replaced when
             // only SYMBOLS is refused.
             oldOutputs(d);
             makeDevice(d, "full", 7);
         },
         {"s.txt", "o.hlp", "full"},
         1,
         {{"o.hlp", oldHelp}, {"o.h", oldSymbols}, {"full", "(device)"}},
         "full: is not a regular file; it is not written"},
        {"OUTPUT a device",
         [](TempDir& d) { makeDevice(d, "null", 3); },
         {"s.txt", "null", "o.h"},
         1,
         {{"null", "(device)"}},
         "null: is not a regular file"},
        {"OUTPUT an empty folder",
         [](TempDir& d) { fs::create_directory(d / "d"); },
         {"s.txt", "d"},
         1,
         {{"d", "(folder)"}},
         "d: is not a regular file"},
        {"OUTPUT a link to another file, which gets the help",
         [](TempDir& d) {
             writeFile(d / "real.hlp", oldHelp);
             fs::create_symlink("real.hlp", d / "l.hlp");
         },
         {"s.txt", "l.hlp"},
         0,
         {{"real.hlp", help}, {"l.hlp", help}},
         ""},
        {"a source that does not compile",
         oldOutputs,
         {"bad.txt", "o.hlp", "o.h"},
         1,
         {{"bad.txt", "text\n"}, {"o.hlp", oldHelp}, {"o.h", oldSymbols}},
         "bad.txt: error: line 1: text before the first topic"},
        {"a source that does not compile, to new names",
         nullptr,
         {"bad.txt", "n.hlp", "n.h"},
         1,
         {{"bad.txt", "text\n"}},
         "error: "},
        {"SYMBOLS in a folder that is not there",
         oldOutputs,
         {"s.txt", "o.hlp", "no/o.h"},
         1,
         {{"o.hlp", oldHelp}, {"o.h", oldSymbols}},
         "no/o.h: cannot be written"},
        {"a source that is not there", nullptr, {"none.txt", "o.hlp"}, 1, {}, "none.txt: cannot be read"},
        {"a source that is a folder",
         [](TempDir& d) { fs::create_directory(d / "d"); },
         {"d", "o.hlp"},
         1,
         {{"d", "(folder)"}},
         "d: cannot be read"},
        {"a write that fails",
         oldOutputs,
         {"s.txt", "o.hlp", "o.h"},
         1,
         {{"o.hlp", oldHelp}, {"o.h", oldSymbols}},
         "o.hlp: cannot be written",
         [] { fileSizeLimit(false); }},
        // A signal it cannot catch: the temporary it was writing may stay, hidden.
        {"killed mid-write",
         oldOutputs,
         {"s.txt", "o.hlp", "o.h"},
         -SIGXFSZ,
         {{"o.hlp", oldHelp}, {"o.h", oldSymbols}},
         "",
         [] { fileSizeLimit(true); }},
    };
    for (Case& c : cases) {
        TempDir dir;
        // Written before setUp, because some rows link to s.txt.
        writeFile(dir / "s.txt", source);
        writeFile(dir / "bad.txt", "text\n");
        if (c.setUp) c.setUp(dir);
        const HelpcRun run = helpc(dir, c.args, c.limit);
        // No exit status is negative, so a signal given as a negative number cannot be mistaken
        // for one.
        const int exit = WIFEXITED(run.status) ? WEXITSTATUS(run.status) : -WTERMSIG(run.status);
        EXPECT_EQ(exit, c.exit) << c.what << ": " << run.errors;
        if (c.error.empty()) {
            EXPECT_EQ(run.errors, "") << c.what;
        } else {
            EXPECT_NE(run.errors.find(c.error), std::string::npos) << c.what << ": " << run.errors;
        }

        // emplace leaves a row's own entry as it is, so only rows that do not name these two
        // sources get them added.
        c.files.emplace("s.txt", source);
        c.files.emplace("bad.txt", "text\n");
        std::map<std::string, std::string> found;
        for (const std::string& name : dir.entries()) {
            // Only after the kill may a temporary remain; in another row it would turn up as an
            // extra entry and fail the comparison.
            if (c.exit == -SIGXFSZ && isTemporary(name)) continue;
            // Folders and devices get a label instead of their content: reading /dev/full would
            // give zero bytes without end.
            found[name] = fs::is_directory(dir / name)        ? "(folder)"
                          : fs::is_character_file(dir / name) ? "(device)"
                                                              : readFile(dir / name);
        }
        EXPECT_EQ(found, c.files) << c.what;
        // Reading through a link cannot show whether it was replaced by a plain file with the same
        // bytes, so the link itself is checked.
        EXPECT_TRUE(fs::is_symlink(dir / "l.hlp") || !fs::exists(dir / "l.hlp")) << c.what;
    }
}

TEST(HelpCompilerFiles, AReplacedFileKeepsItsModeAndANewOneFollowsTheUmask) {
    TempDir dir;
    writeFile(dir / "s.txt", source);
    writeFile(dir / "o.hlp", oldHelp);
    ASSERT_EQ(chmod((dir / "o.hlp").c_str(), 0640), 0);
    const HelpcRun run = helpc(dir, {"s.txt", "o.hlp", "o.h"}, [] { umask(027); });
    ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.errors;
    EXPECT_EQ(modeOf(dir / "o.hlp"), 0640u);
    // The new file's mode is 0666 without the bits of the umask 027, which is 0640.
    EXPECT_EQ(modeOf(dir / "o.h"), 0640u);
    EXPECT_EQ(readFile(dir / "o.hlp"), compileHelp(source).file);
}

// As the superuser may write any file, the check runs as a user whom permissions bind.
TEST(HelpCompilerFiles, AnOutputItsOwnerMadeReadOnlyIsRefused) {
    TempDir dir;
    writeFile(dir / "s.txt", source);
    writeFile(dir / "o.hlp", oldHelp);
    ASSERT_EQ(chmod((dir / "o.hlp").c_str(), 0444), 0);
    const uid_t user = geteuid() == 0 ? 65534 : geteuid();
    // As owner of the folder the user could replace a file in it whatever its mode, so a refusal
    // has to come from the mode 0444 itself.
    ASSERT_EQ(chown(dir.path().c_str(), user, user), 0);
    ASSERT_EQ(chown((dir / "o.hlp").c_str(), user, user), 0);
    // The change of user cannot be taken back, so it is made in a child.
    const pid_t pid = fork();
    if (pid == 0) {
        // The group goes first, as setgid would no longer be allowed after setuid. Statuses 2 and
        // 3 tell failed preparations from a wrong answer, which is 1.
        if (geteuid() != user && (setgid(user) != 0 || setuid(user) != 0)) _exit(2);
        struct stat sourceFile;
        if (stat((dir / "s.txt").c_str(), &sourceFile) != 0) _exit(3);
        // o.h does not exist and must pass, so the problem reported has to be the second output,
        // index 1.
        const auto problem = checkOutputs(sourceFile, {dir / "o.h", dir / "o.hlp"});
        _exit(problem && problem->output == 1 && problem->check == OutputCheck::notWritable ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(readFile(dir / "o.hlp"), oldHelp);
}
