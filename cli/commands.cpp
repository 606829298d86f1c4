#include "cli/commands.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/command_port.h"
#include "cli/exit_status.h"
#include "cli/messages.h"
#include "cli/port_choice.h"
#include "cli/port_listing.h"
#include "cli/program_listing.h"
#include "cli/save_place.h"
#include "cli/table_diff.h"
#include "cli/watched_line.h"
#include "device/transfers.h"
#include "programs/program_check.h"
#include "programs/program_file.h"
#include "programs/program_save.h"

namespace {

ProgramTable defaultTable() {
    ProgramTable table;
    setDefaults(table);
    return table;
}

// The program file read into `table`; only a sound one, since what it holds is to reach the unit
// or stand for it.
int loadFile(const std::string& path, ProgramTable& table) {
    std::string fault;
    switch (readSoundProgramFile(path, table, fault)) {
    case ProgramFileRead::loaded: return exitDone;
    case ProgramFileRead::notProgramFile: printMessage(notProgramFileText, path + ": " + fault); return exitFile;
    case ProgramFileRead::openFailed: printMessage(loadFailedText, path + ": " + readCause(path, false)); break;
    case ProgramFileRead::readFailed: printMessage(loadFailedText, path + ": " + readCause(path, true)); break;
    }
    return exitFile;
}

// The port of this run, opened and set up as the screen program opens it.
int openPort(const CommandLine& command, PortLine& line) {
    ChosenPort port;
    if (!choosePortForCommand(command.port, port)) return exitPort;
    if (line.initLine(port.device) == LineOpen::opened) return exitDone;
    // A port of this machine without a device is named by its COM number.
    std::string failure = line.openFailure();
    printMessage(commErrorText, port.device.empty() ? port.name + ": " + failure : failure);
    return exitPort;
}

// The unit's 50 programs into `table`; untouched on failure. A program with a value the unit cannot
// hold is a wrong answer: it would be saved, listed or compared as a value that loads as another.
int readUnit(const CommandLine& command, ProgramTable& table) {
    CommandPort port;
    if (int status = openPort(command, port.line())) return status;
    WatchedLine line(port.line(), "Programok beolvasása", false);
    ExchangeReporter reporter(line);
    ProgramTable read = table;
    if (!readPrograms(read, line, reporter)) return exitUnit;
    if (std::string fault = tableOutOfRangeText(read); !fault.empty()) {
        line.endProgress();
        printMessage(commErrorText, port.line().portName() + ": hibás válasz: " + fault);
        return exitUnit;
    }
    table = read;
    return exitDone;
}

// A write to the unit: `exchange` runs on the opened port (a progress line titled `title`). When
// the unit did not take it and its last reply was another byte, the menus say nothing, but a
// command must.
template <typename Exchange>
int writeToUnit(const CommandLine& command, const char* title, Exchange exchange) {
    CommandPort port;
    if (int status = openPort(command, port.line())) return status;
    WatchedLine line(port.line(), title, true);
    ExchangeReporter reporter(line);
    if (exchange(line, reporter)) return exitDone;
    if (!reporter.warned()) printMessage(sendFailedText, line.failure());
    return exitUnit;
}

int sendCommand(const CommandLine& command) {
    ProgramTable table = defaultTable();
    if (int status = loadFile(command.file, table)) return status;
    return writeToUnit(command, "Programok letöltése",
                       [&](UnitLine& line, Reporter& reporter) { return sendPrograms(table, line, reporter); });
}

// The name is checked before the unit is read and taken only where it is still free when the file
// is made: two reads into one name never replace each other.
int readCommand(const CommandLine& command) {
    if (std::string problem = savePlaceProblem(command.file, command.force); !problem.empty()) {
        printMessage(saveFailedText, command.file + ": " + problem);
        return exitFile;
    }
    ProgramTable table = defaultTable();
    if (int status = readUnit(command, table)) return status;
    errno = 0;
    if (saveProgramTable(table, command.file, command.force ? SaveMode::replace : SaveMode::createOnly))
        return exitDone;
    printMessage(saveFailedText, command.file + ": " + saveFailureCause(command.file, errno));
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
    if (int status = printOutput(out)) return status;
    return out.empty() ? exitDone : exitDifferent;
}

int listCommand(const CommandLine& command) {
    ProgramTable table = defaultTable();
    if (int status = command.unit ? readUnit(command, table) : loadFile(command.file, table)) return status;
    return printOutput(command.csv ? listingCsv(table) : listingRows(table));
}

int portsCommand() {
    std::vector<SerialPort> ports = findSerialPorts();
    if (ports.empty()) printMessage(noPortsText, "");
    return printOutput(portListing(ports));
}

}  // namespace

int runCommand(const CommandLine& command) {
    if (command.command == "send") return sendCommand(command);
    if (command.command == "read") return readCommand(command);
    if (command.command == "clock") return clockCommand(command);
    if (command.command == "check") return checkCommand(command);
    if (command.command == "ports") return portsCommand();
    return listCommand(command);
}
