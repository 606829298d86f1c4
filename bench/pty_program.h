#pragma once
// A program run on a pseudo-terminal of our own at 80 x 25: keys are written to it and every
// byte it writes is read back into a ScreenModel, each read stamped with the time it arrived.
#include <sys/types.h>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/screen_model.h"

using BenchClock = std::chrono::steady_clock;

class PtyProgram {
public:
    // Starts `argv` in `workDir` with TERM=tmux-256color, a UTF-8 locale and `env` added.
    PtyProgram(const std::vector<std::string>& argv, const std::string& workDir,
               const std::map<std::string, std::string>& env = {});
    ~PtyProgram();
    PtyProgram(const PtyProgram&) = delete;
    PtyProgram& operator=(const PtyProgram&) = delete;

    pid_t pid() const { return child; }
    BenchClock::time_point started() const { return startTime; }
    const ScreenModel& screen() const { return model; }

    void write(const std::string& bytes);

    // Reads until the output has paused for `quiet`; returns the time of the first read after
    // which the screen equaled the screen it finally showed, or nothing when no read came at all.
    // Gives up (returns false in `settled`) after `deadline`.
    struct Settled {
        bool settled = false;
        bool changed = false;
        BenchClock::time_point first, complete;  // the first read, and the one that completed the screen
    };
    Settled settle(std::chrono::milliseconds quiet, std::chrono::milliseconds deadline);
    // The same for a screen known in advance: reads until the screen equals `expected` and the output
    // has then paused for `quiet`, which may be short, since no pause has to tell when it is done.
    Settled settleTo(const ScreenModel& expected, std::chrono::milliseconds quiet, std::chrono::milliseconds deadline);
    // Every byte read from the program so far.
    size_t bytesRead() const { return bytes; }

    // Waits for the program to end by itself; its exit status, or -1 when it did not.
    int waitExit(std::chrono::milliseconds deadline);
    // Sends SIGTERM and reaps the program; its exit status, or -1 when it had to be killed.
    int stop();

private:
    pid_t child = -1;
    int master = -1;
    BenchClock::time_point startTime;
    ScreenModel model;
    size_t bytes = 0;
    Settled settleOn(const ScreenModel* expected, std::chrono::milliseconds quiet, std::chrono::milliseconds deadline);
};

// Key sequences of tmux-256color in keypad mode.
namespace keys {
inline const std::string f1 = "\033OP", f2 = "\033OQ", f3 = "\033OR", f4 = "\033OS", f10 = "\033[21~";
inline const std::string down = "\033OB", up = "\033OA", enter = "\r", tab = "\t", esc = "\033";
inline std::string alt(char c) { return std::string("\033") + c; }
}  // namespace keys
