#pragma once
// The command line's words: a command, its file and the options, checked before anything runs.
#include <ctime>
#include <optional>
#include <string>

struct CommandLine {
    enum class Action { run, help, version } action = Action::run;
    std::string command;  // send, read, clock, check, list or ports
    std::string file;
    std::string port;  // COMn, a device path or a network address; empty for the one in zevlon7.cfg
    bool force = false;
    bool unit = false;
    bool csv = false;
    std::optional<std::tm> at;  // clock: the time given instead of this computer's
};

// Reads argv with getopt_long (options may stand before and after the command). False with a
// one-line `error` when the words do not make a command.
bool parseCommandLine(int argc, char** argv, CommandLine& line, std::string& error);

// The usage, for --help.
const char* usageText();
