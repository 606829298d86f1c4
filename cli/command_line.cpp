#include "cli/command_line.h"

#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/options.h"

namespace {

// A command started with a standard stream closed (from cron, say) would otherwise give that
// number to the serial device or a file, and a message would go into it.
void keepStandardStreams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1) continue;
        int null = open("/dev/null", O_RDWR);
        if (null >= 0 && null != fd) {
            dup2(null, fd);
            close(null);
        }
    }
}

}  // namespace

int runCommandLine(int argc, char** argv) {
    keepStandardStreams();
    CommandLine line;
    std::string error;
    if (!parseCommandLine(argc, argv, line, error)) {
        std::fprintf(stderr, "zevlon7: %s\nBövebben: zevlon7 --help\n", error.c_str());
        return exitUsage;
    }
    switch (line.action) {
    case CommandLine::Action::help: std::fputs(usageText(), stdout); return exitDone;
    case CommandLine::Action::version: std::printf("zevlon7 %s\n", ZEVLON7_VERSION); return exitDone;
    case CommandLine::Action::run: break;
    }
    return runCommand(line);
}

int refuseWithoutTerminal() {
    std::fputs("zevlon7: a képernyös programhoz terminál kell (a parancsok: zevlon7 --help)\n", stderr);
    return exitUsage;
}
