#pragma once
// The built program in tmux, watched from outside: its process, its CPU time, and the modes of the
// terminal it ran on from before it started and from after it ended.
#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_files.h"
#include "tests/support/tmux_screen.h"

inline bool onScreen(const std::vector<std::string>& rows, const std::string& text) {
    for (const std::string& r : rows)
        if (r.find(text) != std::string::npos) return true;
    return false;
}

struct WatchedProgram {
    std::string dir;
    TmuxScreen screen;

    // A fresh working directory; with `config` as its configuration file unless that is empty.
    static std::string workDir(const std::string& name, const std::string& config = "Soros port: COM1") {
        std::string d = freshWorkDir(name);
        if (!config.empty()) std::ofstream(d + "/zevlon7.cfg") << config;
        return d;
    }

    // Starts the program in the prepared `workDir` on `port`. `input` is put before the program in
    // its shell for its standard streams, e.g. "</dev/null", "true |" or "2>&-"; empty for the
    // terminal. `launcher`, when given, is the command that starts the program.
    WatchedProgram(std::string workDir, const std::string& port, const std::string& input = "",
                   const std::string& launcher = "")
        : dir(std::move(workDir)),
          screen("stty -g > modes.before; " + pipeOf(input) + "sh -c 'ulimit -c 0; echo $$ > zevlon7.pid; exec " +
                     launcher + " env TERM=" + testTerm() + " " + ZEVLON7_BIN + "' " + redirectOf(input) +
                     "; s=$?; stty -g > modes.after; (exit $s)",
                 dir, {{"ZEVLON7_PORTS", port}}) {}

    bool started() {
        return screen.waitFor([](auto& rows) { return rows[24].find("F10-Kilépés") != std::string::npos; });
    }
    pid_t pid() const { return pid_t(std::atoi(readFile(dir + "/zevlon7.pid").c_str())); }
    bool modesRestored() const {
        std::string before = readFile(dir + "/modes.before");
        return !before.empty() && readFile(dir + "/modes.after") == before;
    }
    // The CPU time the program has used so far, in seconds.
    double cpuSeconds() const {
        std::ifstream in("/proc/" + std::to_string(pid()) + "/stat");
        std::string stat((std::istreambuf_iterator<char>(in)), {});
        std::istringstream fields(stat.substr(stat.rfind(')') + 2));
        std::string field;
        // After the name: state, then ten fields, then user and system time.
        for (int i = 0; i < 11; ++i) fields >> field;
        long user = 0, system = 0;
        fields >> user >> system;
        return double(user + system) / double(sysconf(_SC_CLK_TCK));
    }

private:
    static bool isPipe(const std::string& input) { return !input.empty() && input.back() == '|'; }
    static std::string pipeOf(const std::string& input) { return isPipe(input) ? input + " " : ""; }
    static std::string redirectOf(const std::string& input) { return isPipe(input) ? "" : input; }
};
