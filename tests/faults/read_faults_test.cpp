// What the program reads from outside when it is not what it should be: standard input that ends, and a
// help or configuration file that is no regular file. The program neither spins nor hangs, and answers
// as it does when such a file cannot be opened.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "tests/faults/watched_program.h"

namespace {

const std::string helpMessage = "Nem nyitható meg az zevlon7.hlp !";
const std::string configMessage = "Allitsa be a soros portot !";

// Input that is not a terminal never reaches the screen, so it cannot end or spin there: the program
// says why it does not start and leaves the terminal as it was.
TEST(ReadFaults, InputThatIsNotATerminalIsRefusedAtOnce) {
    const struct {
        const char* what;
        const char* input;
    } cases[] = {
        {"/dev/null", "</dev/null"},
        {"a file of keys", "<keys.txt"},
        {"a pipe whose writer has gone", "printf x |"},
        {"a FIFO", "0<>input.fifo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = WatchedProgram::workDir("input-" + std::to_string(&c - cases));
        writeFile(dir + "/keys.txt", "xyz\t");
        ASSERT_EQ(mkfifo((dir + "/input.fifo").c_str(), 0600), 0);
        WatchedProgram p(dir, dir + "/com1", c.input);
        EXPECT_EQ(p.screen.waitExit(), 2) << p.screen.dump();
        EXPECT_TRUE(p.screen.waitForText("terminál kell")) << p.screen.dump();
        EXPECT_FALSE(p.screen.alternateScreenOn());
        EXPECT_TRUE(p.modesRestored());
    }
}

struct FileCase {
    const char* what;
    const char* name;                              // the file the program reads
    std::function<void(const std::string&)> make;  // makes it at the path given
    bool isConfig;
    bool replaced = false;  // the program's configuration file takes its place
};

void makeFifo(const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }
void makeDirectory(const std::string& path) { std::filesystem::create_directory(path); }
void linkToZeros(const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); }
// Past the reader's bound; sparse, so it takes no room.
void makeHuge(const std::string& path) {
    std::filesystem::resize_file((writeFile(path, "FBHF"), path), (16 << 20) + 1);
}

TEST(ReadFaults, AHelpOrConfigurationFileThatIsNoRegularFileCannotBeOpened) {
    const FileCase cases[] = {
        {"help file a directory", "zevlon7.hlp", makeDirectory, false},
        {"help file a link to /dev/zero", "zevlon7.hlp", linkToZeros, false},
        {"help file a FIFO", "zevlon7.hlp", makeFifo, false},
        {"help file over 16 MiB", "zevlon7.hlp", makeHuge, false},
        {"configuration file a FIFO", "zevlon7.cfg", makeFifo, true},
        {"configuration file a directory", "zevlon7.cfg", makeDirectory, true},
        {"configuration file a link to /dev/zero", "zevlon7.cfg", linkToZeros, true, true},
    };
    // All at once, so that one window of a few seconds shows whether any of them spins.
    std::vector<std::unique_ptr<WatchedProgram>> programs;
    for (const FileCase& c : cases) {
        std::string dir =
            WatchedProgram::workDir("file-" + std::to_string(&c - cases), c.isConfig ? "" : "Soros port: COM1");
        c.make(dir + "/" + c.name);
        programs.push_back(std::make_unique<WatchedProgram>(dir, dir + "/com1"));
    }
    for (size_t i = 0; i < programs.size(); ++i) {
        const FileCase& c = cases[i];
        WatchedProgram& p = *programs[i];
        SCOPED_TRACE(c.what);
        if (c.isConfig) {
            // Before the first screen: the missing-file message, then (one port) COM1 without a question.
            ASSERT_TRUE(p.screen.waitForText(configMessage)) << p.screen.dump();
            p.screen.keys("Enter");
            ASSERT_TRUE(p.started() && p.screen.waitForText("COM1")) << p.screen.dump();
        } else {
            ASSERT_TRUE(p.started()) << p.screen.dump();
            p.screen.keys("F1");
            ASSERT_TRUE(p.screen.waitForText(helpMessage)) << p.screen.dump();
        }
    }
    std::vector<double> before;
    for (auto& p : programs) before.push_back(p->cpuSeconds());
    std::this_thread::sleep_for(std::chrono::seconds(5));
    for (size_t i = 0; i < programs.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        WatchedProgram& p = *programs[i];
        EXPECT_LT(p.cpuSeconds() - before[i], 0.5) << "it spins";
        if (!cases[i].isConfig) {
            p.screen.keys("Enter");
            ASSERT_TRUE(p.screen.waitFor([](auto& rows) { return !onScreen(rows, helpMessage); }));
        }
        p.screen.keys("F10");
        EXPECT_EQ(p.screen.waitExit(), 0) << p.screen.dump();
        EXPECT_TRUE(p.modesRestored());
    }
    // A FIFO or a folder in the configuration file's place is left as it was; a link is replaced by
    // the file, never followed to what it names.
    for (size_t i = 0; i < programs.size(); ++i) {
        if (!cases[i].isConfig) continue;
        std::filesystem::path path = programs[i]->dir + "/" + cases[i].name;
        auto status = std::filesystem::symlink_status(path).type();
        if (cases[i].replaced) {
            EXPECT_EQ(status, std::filesystem::file_type::regular) << cases[i].what;
            EXPECT_EQ(readFile(path), "Soros port: COM1") << cases[i].what;
        } else {
            EXPECT_TRUE(status == std::filesystem::file_type::fifo || status == std::filesystem::file_type::directory)
                << cases[i].what;
        }
    }
}

}  // namespace
