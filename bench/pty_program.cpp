/*
 * Starts a program on a pseudo-terminal, sends it keys and turns what it writes into a screen,
 * noting when each read arrived. The constructor forks, and the other methods share the resulting
 * master and child. The screen advances only in settleOn, which settle and settleTo both go
 * through; waitExit drops what it reads, so look at the screen before calling it. Once the program
 * is reaped, child is 0, which keeps stop and the destructor from signalling it again.
 */
#include "bench/pty_program.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <csignal>
#include <cstdlib>

PtyProgram::PtyProgram(const std::vector<std::string>& argv, const std::string& workDir,
                       const std::map<std::string, std::string>& env) {
    std::map<std::string, std::string> all = {{"TERM", "tmux-256color"}, {"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"}};
    for (auto& [k, v] : env) all[k] = v;
    std::vector<std::string> envStrings;
    for (auto& [k, v] : all) envStrings.push_back(k + "=" + v);
    if (const char* path = std::getenv("PATH")) envStrings.push_back(std::string("PATH=") + path);
    // Only pointers go into these lists, so the strings must be complete and stay put until
    // execve; envStrings may not grow from here on.
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (std::string& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);

    winsize size{};
    size.ws_row = ScreenModel::height;
    size.ws_col = ScreenModel::width;
    // Taken before the fork, so that starting the process counts in every time measured from
    // started().
    startTime = BenchClock::now();
    child = forkpty(&master, nullptr, nullptr, &size);
    if (child == 0) {
        if (chdir(workDir.c_str()) != 0) _exit(126);
        execve(args[0], args.data(), envp.data());
        _exit(127);
    }
}

PtyProgram::~PtyProgram() {
    stop();
    if (master >= 0) close(master);
}

void PtyProgram::write(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(master, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return;
        done += size_t(n);
    }
}

PtyProgram::Settled PtyProgram::settle(std::chrono::milliseconds quiet, std::chrono::milliseconds deadline) {
    return settleOn(nullptr, quiet, deadline);
}

PtyProgram::Settled PtyProgram::settleTo(const ScreenModel& expected, std::chrono::milliseconds quiet,
                                         std::chrono::milliseconds deadline) {
    return settleOn(&expected, quiet, deadline);
}

PtyProgram::Settled PtyProgram::settleOn(const ScreenModel* expected, std::chrono::milliseconds quiet,
                                         std::chrono::milliseconds deadline) {
    Settled result;
    auto end = BenchClock::now() + deadline;
    auto lastRead = BenchClock::now();
    // Every read's time and the screen after it; the last screen decides which read completed it.
    std::vector<std::pair<BenchClock::time_point, ScreenModel>> reads;
    ScreenModel before = model;
    for (;;) {
        auto now = BenchClock::now();
        if (now >= end) break;
        // Waits to the end of the pause or the deadline, whichever is nearer: 40 ms after a read,
        // with quiet at 150 ms, that leaves 110 ms.
        auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(std::min(end, lastRead + quiet) - now);
        // The pause is over but the expected screen is not there: keep looking in steps of a
        // millisecond or two until the deadline.
        if (wait.count() <= 0 && expected && !expected->sameCells(model)) wait = std::chrono::milliseconds(1);
        if (wait.count() <= 0) {
            result.settled = true;
            break;
        }
        pollfd p{master, POLLIN, 0};
        int r = poll(&p, 1, int(wait.count()) + 1);
        if (r == 0) continue;
        if (r < 0) break;
        char buffer[65536];
        ssize_t n = read(master, buffer, sizeof buffer);
        auto stamp = BenchClock::now();
        if (n <= 0) break;
        bytes += size_t(n);
        model.feed(std::string_view(buffer, size_t(n)));
        reads.emplace_back(stamp, model);
        lastRead = stamp;
    }
    if (reads.empty()) return result;
    result.changed = !before.sameCells(model);
    result.first = reads.front().first;
    result.complete = reads.back().first;
    // Steps back over reads that left the screen as it ended: after screens A, B, C, C the third
    // read's time is taken, not the fourth's.
    for (auto it = reads.rbegin(); it != reads.rend() && it->second.sameCells(model); ++it) result.complete = it->first;
    return result;
}

int PtyProgram::waitExit(std::chrono::milliseconds deadline) {
    auto end = BenchClock::now() + deadline;
    while (child > 0 && BenchClock::now() < end) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            child = 0;
            // An end by signal is told as shells do: SIGTERM, 15, gives 143.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        // Output is read and dropped so that a program still writing does not block on a full
        // terminal and never end.
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 10) == 1) {
            char buffer[4096];
            if (read(master, buffer, sizeof buffer) <= 0) usleep(1000);
        }
    }
    return -1;
}

int PtyProgram::stop() {
    if (child <= 0) return -1;
    kill(child, SIGTERM);
    int status = waitExit(std::chrono::seconds(3));
    if (child > 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        child = 0;
        return -1;
    }
    return status;
}
