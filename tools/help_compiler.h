#pragma once
// Compiles help source (topics started by ".topic" lines) into the compiled
// help-file format with 4-byte integer fields.
#include <string>
#include <string_view>
#include <vector>

struct HelpCompileResult {
    bool ok = false;
    std::string file;                   // the compiled help file when ok
    std::string symbols;                // the symbol file when ok: "const int" and a line per topic name, by name
    std::vector<std::string> messages;  // "line N: ..." warnings, and the error when not ok
};

HelpCompileResult compileHelp(std::string_view source);
