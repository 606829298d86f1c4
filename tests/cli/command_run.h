#pragma once
// The built program run with a command line, as a shell or cron runs it: standard input from
// /dev/null (or closed), standard output and error read back, the exit status.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/exec_args.h"

struct CommandRun {
    int status = -1;  // the exit status, or 128 + the signal
    std::string out, err;
};

struct CommandSetting {
    std::string dir = ".";            // the working directory
    std::string ports;                // ZEVLON7_PORTS; unset when empty
    bool noInput = false;             // standard input closed and no controlling terminal, as under cron
    int errFd = -1;                   // standard error to this descriptor (a terminal) instead of a pipe
    bool closedOutput = false;        // standard output closed
    std::string outPath;              // standard output to this file (/dev/full) instead of a pipe
    std::string controllingTerminal;  // a terminal the command has as its own, as from a login
    bool unprivileged = false;        // run as the user nobody when the tests run as root
};

// A command started and not yet waited for.
struct StartedCommand {
    pid_t pid = -1;
    int out = -1, err = -1;
};

inline StartedCommand startZevlon7(const std::vector<std::string>& args, const CommandSetting& setting = {}) {
    int out[2], err[2];
    StartedCommand started;
    std::vector<std::string> words = {ZEVLON7_BIN};
    words.insert(words.end(), args.begin(), args.end());
    const ExecArgs exec(words, "ZEVLON7_PORTS", setting.ports);
    if (pipe(out) != 0 || pipe(err) != 0) return started;
    pid_t child = fork();
    if (child == 0) {
        setsid();
        if (!setting.controllingTerminal.empty()) {
            int terminal = open(setting.controllingTerminal.c_str(), O_RDWR);
            if (terminal < 0 || ioctl(terminal, TIOCSCTTY, 0) != 0) _exit(124);
            close(terminal);
        }
        if (chdir(setting.dir.c_str()) != 0) _exit(126);
        int null = open("/dev/null", O_RDONLY);
        dup2(null, STDIN_FILENO);
        close(null);
        if (setting.noInput) close(STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        dup2(setting.errFd >= 0 ? setting.errFd : err[1], STDERR_FILENO);
        for (int fd : {out[0], out[1], err[0], err[1]}) close(fd);
        if (setting.errFd > STDERR_FILENO) close(setting.errFd);
        if (!setting.outPath.empty()) {
            int file = open(setting.outPath.c_str(), O_WRONLY);
            if (file < 0) _exit(123);
            dup2(file, STDOUT_FILENO);
            close(file);
        }
        if (setting.closedOutput) close(STDOUT_FILENO);
        if (setting.unprivileged && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(125);
        exec.exec();
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    return {child, out[0], err[0]};
}

// Reads the command's output to its end and waits for it.
inline CommandRun finishZevlon7(StartedCommand started) {
    CommandRun run;
    if (started.pid < 0) return run;
    pollfd fds[2] = {{started.out, POLLIN, 0}, {started.err, POLLIN, 0}};
    std::string* into[2] = {&run.out, &run.err};
    for (int open = 2; open > 0;) {
        if (poll(fds, 2, -1) < 0) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char chunk[4096];
            ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
            if (n > 0) {
                into[i]->append(chunk, size_t(n));
                continue;
            }
            close(fds[i].fd);
            fds[i].fd = -1;
            --open;
        }
    }
    int status = 0;
    waitpid(started.pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

inline CommandRun runZevlon7(const std::vector<std::string>& args, const CommandSetting& setting = {}) {
    return finishZevlon7(startZevlon7(args, setting));
}
