/*
 * Stores the unit's state as text, one clock line and one line per program with the bytes in hex,
 * and refuses to load a file with a short, surplus or unknown line.
 */
#include "sim/unit_state.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

bool readHexBytes(std::istringstream& line, uint8_t* out, int count) {
    for (int i = 0; i < count; ++i) {
        unsigned value;
        if (!(line >> std::hex >> value) || value > 0xFF) return false;
        out[i] = uint8_t(value);
    }
    // A leftover token means too many values: a clock line with six fails like one with four.
    std::string rest;
    return !(line >> rest);
}

void writeHexBytes(std::FILE* file, const uint8_t* bytes, int count) {
    for (int i = 0; i < count; ++i) std::fprintf(file, " %02X", bytes[i]);
    std::fputc('\n', file);
}

}  // namespace

bool loadUnitState(const std::string& path, UnitState& state) {
    state = UnitState{};
    std::ifstream in(path);
    // Only absence counts as a fresh unit; a file that exists but cannot be opened is a failure.
    if (!in) return !std::filesystem::exists(path);
    UnitState loaded;
    std::string text;
    int programs = 0;
    bool clock = false;
    while (std::getline(in, text)) {
        std::istringstream line(text);
        std::string key;
        line >> key;
        // A second clock line falls through to the final else and fails, as does an empty line.
        if (key == "clock" && !clock) {
            if (!readHexBytes(line, loaded.clock.data(), clockRecordSize)) return false;
            clock = true;
        } else if (key == "program" && programs < programCount) {
            // Program lines carry no number, so their order in the file decides the record they
            // fill.
            if (!readHexBytes(line, loaded.programs.data() + programs * unitRecordSize, unitRecordSize)) return false;
            ++programs;
        } else {
            return false;
        }
    }
    if (!clock || programs != programCount) return false;
    state = loaded;
    return true;
}

bool saveUnitState(const std::string& path, const UnitState& state) {
    std::string temporary = path + ".new";
    std::FILE* file = std::fopen(temporary.c_str(), "w");
    if (!file) return false;
    std::fputs("clock", file);
    writeHexBytes(file, state.clock.data(), clockRecordSize);
    for (int i = 0; i < programCount; ++i) {
        std::fputs("program", file);
        writeHexBytes(file, state.programs.data() + i * unitRecordSize, unitRecordSize);
    }
    bool ok = std::fflush(file) == 0;
    // fclose stands left of && so the file is closed even after a failed flush.
    ok = std::fclose(file) == 0 && ok;
    if (ok && std::rename(temporary.c_str(), path.c_str()) == 0) return true;
    std::remove(temporary.c_str());
    return false;
}
