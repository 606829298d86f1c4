/*
 * Answers help and version on standard output and passes commands on to runCommand, whose status
 * becomes the result; arguments that fail to parse are reported on standard error.
 */
#include "cli/command_line.h"

#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/options.h"

int runCommandLine(int argc, char** argv) {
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
    // Reached only for Action::run, since help and version have returned.
    return runCommand(line);
}

int refuseWithoutTerminal() {
    std::fputs("zevlon7: a képernyös programhoz terminál kell (a parancsok: zevlon7 --help)\n", stderr);
    return exitUsage;
}
