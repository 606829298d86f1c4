#pragma once
// Program files as they are found broken (short, cut, an item missing, values out of range), each
// with what the commands say of it and whether the menu's load, which takes the items as a stream of
// words and the values as they stand, refuses it too.
#include <string>
#include <vector>

namespace brokenfiles {

inline const std::string defaultLine = "12 00 12 00 0 0 0 0 0 01 n";

// The signature and `lines`, each ended by CR LF.
inline std::string programFile(const std::vector<std::string>& lines) {
    std::string s = "KavrenostTarvesz\r\n";
    for (const std::string& l : lines) s += l + "\r\n";
    return s;
}

// A whole file of default programs, with program `number` (from 1) given its own line.
inline std::string withProgram(int number, const std::string& line) {
    std::vector<std::string> lines(50, defaultLine);
    lines[size_t(number - 1)] = line;
    return programFile(lines);
}

// Three programs of a garden, the rest unused: the file the cases below are cut from.
inline std::string gardenFile() {
    std::vector<std::string> lines(50, defaultLine);
    lines[0] = "06 30 08 00 7 7 1 1 0 01 n";
    lines[1] = "18 15 23 30 5 5 3 2 0 01 n";
    lines[2] = "18 00 22 00 7 7 4 1 0 01 n";
    return programFile(lines);
}

// The first `count` lines of a file, as head -n does.
inline std::string headLines(const std::string& file, int count) {
    size_t at = 0;
    for (int i = 0; i < count && at != std::string::npos; ++i) at = file.find('\n', at) + 1;
    return file.substr(0, at);
}

struct BrokenFile {
    const char* name;
    std::string bytes;
    std::string fault;  // the cause after "Nem megfelelö file !" and the file's name
    bool menuRefuses;   // the screen program's F3 refuses it as well
};

inline std::vector<BrokenFile> brokenFiles() {
    const std::string garden = gardenFile();
    std::string missingItem = garden;
    missingItem.replace(missingItem.find("18 00 22 00"), 3, "");  // program 3 without its on-hour
    std::string extraItem = garden;
    extraItem.replace(extraItem.find("18 15 23 30"), 0, "19 ");
    std::string oneLine;
    for (char c : garden) oneLine += c == '\r' ? ' ' : c == '\n' ? ' ' : c;
    return {
        {"the signature alone", "KavrenostTarvesz\r\n", "0 program van benne, 50 kell", true},
        {"head -n 5", headLines(garden, 5), "4 program van benne, 50 kell", true},
        {"cut in the middle of a line", garden.substr(0, garden.find("22 00 7")), "4. sor, 3. program: 2 elem, 11 kell",
         true},
        // Shifted, a two-digit item soon meets a selector field, too long for it.
        {"a line without an item", missingItem, "4. sor, 3. program: 10 elem, 11 kell", true},
        {"a line with an item too many", extraItem, "3. sor, 2. program: 12 elem, 11 kell", true},
        {"a line of 99s", withProgram(1, "99 99 99 99 9 9 9 9 9 99 z"),
         "2. sor, 1. program: bekapcsolás óra 99, csak 0-23 lehet", false},
        {"a minute of 60", withProgram(7, "06 60 08 00 7 7 1 1 0 01 n"),
         "8. sor, 7. program: bekapcsolás perc 60, csak 0-59 lehet", false},
        {"an off-day of 8", withProgram(50, "06 30 08 00 7 8 1 1 0 01 n"),
         "51. sor, 50. program: kikapcsolás nap 8, csak 0-7 lehet", false},
        {"a repeat count of 7", withProgram(2, "06 30 08 00 7 7 1 1 7 01 n"),
         "3. sor, 2. program: ismétlés száma 7, csak 0-6 lehet", false},
        {"a pulse of 0 on a pulse program", withProgram(4, "07 00 07 00 0 0 4 0 0 00 i"),
         "5. sor, 4. program: idözítés 00, csak 1-59 lehet", false},
        {"a pulse of 60", withProgram(4, "07 00 07 00 0 0 4 0 0 60 i"),
         "5. sor, 4. program: idözítés 60, csak 1-59 lehet", false},
        {"a mark that is neither i nor n", withProgram(5, "06 30 08 00 7 7 1 1 0 01 x"),
         "6. sor, 5. program: idözítés jele x, csak i vagy n lehet", false},
        {"a minute that is no number", withProgram(6, "06 3a 08 00 7 7 1 1 0 01 n"),
         "7. sor, 6. program: bekapcsolás perc 3a, csak 0-59 lehet", false},
        {"a signed hour", withProgram(6, "+6 30 08 00 7 7 1 1 0 01 n"),
         "7. sor, 6. program: bekapcsolás óra +6, csak 0-23 lehet", false},
        {"an empty line among the programs", headLines(garden, 3) + "\r\n" + garden.substr(headLines(garden, 3).size()),
         "4. sor, 3. program: 0 elem, 11 kell", false},
        {"text after the last program", garden + "12 00\r\n", "52. sor: fölösleges szöveg", false},
        {"the whole file on one line", oneLine, "1. sor: 551 elem, csak az aláírás kell", false},
        {"another signature", "KavrenostTarvesZ\r\n" + garden.substr(18), "1. sor: nem KavrenostTarvesz", true},
        {"an empty file", "", "1. sor: nem KavrenostTarvesz", true},
    };
}

// Files that are sound however they are laid out: the commands take them as they are.
inline std::vector<std::pair<const char*, std::string>> soundFiles() {
    const std::string garden = gardenFile();
    std::string lfOnly;
    for (char c : garden)
        if (c != '\r') lfOnly += c;
    std::string spaced = garden;
    spaced.replace(spaced.find("06 30 08 00"), 11, "  06\t30  08 00");
    return {
        {"as the program writes it", garden},
        {"LF line ends", lfOnly},
        {"tabs and runs of blanks", spaced},
        {"blank lines and a Ctrl-Z after the last program", garden + "\r\n  \r\n\x1A" + "garbage"},
        {"no line end after the last program", garden.substr(0, garden.size() - 2)},
        {"a fresh unit's zeros", withProgram(9, "00 00 00 00 0 0 0 0 0 00 n")},
    };
}

}  // namespace brokenfiles
