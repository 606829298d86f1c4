#include "cli/commands.h"

#include <sys/stat.h>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/exit_status.h"
#include "cli/messages.h"
#include "cli/port_choice.h"
#include "cli/program_listing.h"
#include "cli/table_diff.h"
#include "cli/watched_line.h"
#include "device/transfers.h"
#include "programs/program_file.h"
#include "programs/program_save.h"

namespace {

ProgramTable defaultTable() {
    ProgramTable table;
    setDefaults(table);
    return table;
}

// The program file read into `table` as a load from the menu reads it.
int loadFile(const std::string& path, ProgramTable& table) {
    switch (readProgramFile(path, table)) {
    case ProgramFileRead::loaded: return exitDone;
    case ProgramFileRead::notProgramFile: printMessage(notProgramFileText, path); return exitFile;
    case ProgramFileRead::openFailed: printMessage(loadFailedText, path + ": " + readCause(path, false)); break;
    case ProgramFileRead::readFailed: printMessage(loadFailedText, path + ": " + readCause(path, true)); break;
    }
    return exitFile;
}

// The port of this run, opened and set up as the screen program opens it.
int openPort(const CommandLine& command, SerialLine& line) {
    ChosenPort port;
    if (!choosePortForCommand(command.port, port)) return exitPort;
    LineOpen result = line.initLine(port.device);
    if (result == LineOpen::opened) return exitDone;
    printMessage(commErrorText, port.name + ": " + std::string(lineOpenText(result)));
    return exitPort;
}

// The unit's 50 programs into `table`; untouched on failure.
int readUnit(const CommandLine& command, ProgramTable& table) {
    SerialLine serial;
    if (int status = openPort(command, serial)) return status;
    WatchedLine line(serial, "Programok beolvasása", false);
    ExchangeReporter reporter(line);
    return readPrograms(table, line, reporter) ? exitDone : exitUnit;
}

// A write to the unit: `exchange` runs on the opened port (a progress line titled `title`). When
// the unit did not take it and its last reply was another byte, the menus say nothing, but a
// command must.
template <typename Exchange>
int writeToUnit(const CommandLine& command, const char* title, Exchange exchange) {
    SerialLine serial;
    if (int status = openPort(command, serial)) return status;
    WatchedLine line(serial, title, true);
    ExchangeReporter reporter(line);
    if (exchange(line, reporter)) return exitDone;
    if (!reporter.warned()) printMessage(sendFailedText, line.failure());
    return exitUnit;
}

int printed(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return exitDone;
    printMessage(outputFailedText, writeCause(errno));
    return exitFile;
}

int sendCommand(const CommandLine& command) {
    ProgramTable table = defaultTable();
    if (int status = loadFile(command.file, table)) return status;
    return writeToUnit(command, "Programok letöltése",
                       [&](UnitLine& line, Reporter& reporter) { return sendPrograms(table, line, reporter); });
}

int readCommand(const CommandLine& command) {
    struct stat st;
    if (!command.force && lstat(command.file.c_str(), &st) == 0) {
        printMessage(saveFailedText, command.file + ": " + std::string(fileExistsText));
        return exitFile;
    }
    ProgramTable table = defaultTable();
    if (int status = readUnit(command, table)) return status;
    errno = 0;
    if (saveProgramTable(table, command.file)) return exitDone;
    printMessage(saveFailedText, command.file + ": " + writeCause(errno));
    return exitFile;
}

int clockCommand(const CommandLine& command) {
    DateSnapshot snapshot;
    if (command.at) snapshot = dateSnapshotOf(*command.at);
    else takeDateSnapshot(snapshot);
    return writeToUnit(command, "",
                       [&](UnitLine& line, Reporter& reporter) { return sendDate(snapshot, line, reporter); });
}

int checkCommand(const CommandLine& command) {
    ProgramTable file = defaultTable(), unit = defaultTable();
    if (int status = loadFile(command.file, file)) return status;
    if (int status = readUnit(command, unit)) return status;
    std::string out;
    for (const std::string& line : tableDifferences(file, unit)) out += line + '\n';
    if (int status = printed(out)) return status;
    return out.empty() ? exitDone : exitDifferent;
}

int listCommand(const CommandLine& command) {
    ProgramTable table = defaultTable();
    if (int status = command.unit ? readUnit(command, table) : loadFile(command.file, table)) return status;
    return printed(command.csv ? listingCsv(table) : listingRows(table));
}

}  // namespace

int runCommand(const CommandLine& command) {
    if (command.command == "send") return sendCommand(command);
    if (command.command == "read") return readCommand(command);
    if (command.command == "clock") return clockCommand(command);
    if (command.command == "check") return checkCommand(command);
    return listCommand(command);
}
