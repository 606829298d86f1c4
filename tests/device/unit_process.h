#pragma once
// The simulated unit run as a child process for a test, with its log lines read back.
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <string>
#include <vector>

#include "tests/support/exec_args.h"

// How long tests wait for a byte from the unit: the program's 4 s is sat out only where a test is about it.
inline constexpr int testReceiveWaitMs = 1000;

class UnitProcess {
public:
    explicit UnitProcess(std::vector<std::string> args) {
        int out[2];
        args.insert(args.begin(), ZEVLON7_UNIT);
        const ExecArgs exec(args);
        if (pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            exec.exec();
            _exit(127);
        }
        close(out[1]);
        out_ = out[0];
        // Its first line names the device; a sanitized build on a loaded machine may take seconds to start.
        device_ = nextLine(30000);
    }
    ~UnitProcess() {
        stop();
        if (out_ >= 0) close(out_);
    }
    const std::string& device() const { return device_; }

    // The next line the unit printed, or "" when none came within `timeoutMs`.
    std::string nextLine(int timeoutMs) {
        for (;;) {
            size_t eol = buffer_.find('\n');
            if (eol != std::string::npos) {
                std::string line = buffer_.substr(0, eol);
                buffer_.erase(0, eol + 1);
                return line;
            }
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, timeoutMs) != 1) return "";
            char chunk[4096];
            ssize_t n = read(out_, chunk, sizeof chunk);
            if (n <= 0) return "";
            buffer_.append(chunk, size_t(n));
        }
    }
    // Stops or continues the unit (SIGSTOP, SIGCONT), as a unit that hangs for a while.
    void signal(int sig) const {
        if (pid_ > 0) kill(pid_, sig);
    }
    // The next line the unit printed that starts with `start`, the others skipped; "" when none
    // came within `timeoutMs` each.
    std::string lineStarting(const std::string& start, int timeoutMs) {
        for (;;) {
            std::string line = nextLine(timeoutMs);
            if (line.empty() || line.rfind(start, 0) == 0) return line;
        }
    }
    // Sends SIGTERM and returns the exit status, or -1 when it did not end.
    int stop() {
        if (pid_ <= 0) return status_;
        kill(pid_, SIGTERM);
        int status = 0;
        for (int i = 0; i < 500; ++i) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = 0;
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return status_;
            }
            usleep(10000);
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        pid_ = 0;
        return -1;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    int status_ = -1;
    std::string buffer_;
    std::string device_;
};
