#pragma once
// Command line of the simulated switch unit.
#include <cstdint>
#include <string>

// Where a fault hits: the acknowledge of the command, the one between the two halves of a
// program write, or the last one of a write.
enum class AckPoint { none, first, middle, final };

struct UnitOptions {
    std::string linkPath;  // symlink to the device, made at start, removed at exit
    std::string statePath = "zevlon7-unit.state";
    std::string logPath;  // the exchanges' lines are added to this file; without it they go to the output
    bool paced = true;    // 2400 baud, 10 bits a character
    AckPoint silentAt = AckPoint::none;
    AckPoint wrongAt = AckPoint::none;
    uint8_t wrongByte = 0x38;
    int lateMs = 0;        // every reply starts this much later
    int stopAfter = -1;    // a read sends only this many data bytes
    int hangupAfter = -1;  // hang up after this many data bytes of an exchange
};

enum class ParseResult { run, help, version, error };

// GNU-style long options: "--link PATH" or "--link=PATH", unambiguous abbreviations, -h and -V.
// On an error, `error` names the argument and what is wrong with it.
ParseResult parseUnitOptions(int argc, const char* const* argv, UnitOptions& options, std::string& error);
const char* unitHelpText();
// "zevlon7-unit" and the version of the build.
const char* unitVersionText();
