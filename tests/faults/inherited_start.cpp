// Starts a program as launchers and service managers may: `inherited_start [block=N]... [ignore=N]...
// -- program args...` execs the program with signal N held back in its mask or ignored.
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    sigset_t held;
    sigemptyset(&held);
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strncmp(argv[i], "block=", 6) == 0) sigaddset(&held, std::atoi(argv[i] + 6));
        else if (std::strncmp(argv[i], "ignore=", 7) == 0) std::signal(std::atoi(argv[i] + 7), SIG_IGN);
        else return 2;
    }
    if (i + 1 >= argc) return 2;
    sigprocmask(SIG_BLOCK, &held, nullptr);
    execvp(argv[i + 1], argv + i + 1);
    std::perror(argv[i + 1]);
    return 127;
}
