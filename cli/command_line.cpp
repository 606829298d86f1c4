#include "cli/command_line.h"

#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/messages.h"
#include "cli/options.h"

int runCommandLine(int argc, char** argv) {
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
