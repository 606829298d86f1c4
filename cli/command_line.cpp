#include "cli/command_line.h"

#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/messages.h"
#include "cli/options.h"

namespace {

// A command started with a standard stream closed (from cron, say) would otherwise give that
// number to the serial device or a file, and a message would go into it. The stand-in may only be
// read: what is written to a closed output fails, as it would have, instead of vanishing.
void keepStandardStreams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1) continue;
        int null = open("/dev/null", O_RDONLY);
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
        std::fprintf(stderr, "zevlon7: %s\nBövebben: zevlon7 --help\n", shownSafely(error).c_str());
        return exitUsage;
    }
    switch (line.action) {
    case CommandLine::Action::help: return printOutput(usageText());
    case CommandLine::Action::version: return printOutput("zevlon7 " ZEVLON7_VERSION "\n");
    case CommandLine::Action::run: break;
    }
    return runCommand(line);
}

int refuseWithoutTerminal() {
    std::fputs("zevlon7: a képernyös programhoz terminál kell (a parancsok: zevlon7 --help)\n", stderr);
    return exitUsage;
}
