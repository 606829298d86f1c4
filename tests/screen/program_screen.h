#pragma once
// The program started in tmux in a working directory of its own test.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "tests/support/test_files.h"
#include "tests/support/tmux_screen.h"
#include "ui/text.h"

inline bool hasRow(const std::vector<std::string>& rows, int y, const std::string& text) {
    return rows[size_t(y)].find(text) != std::string::npos;
}

inline bool onScreen(const std::vector<std::string>& rows, const std::string& text) {
    for (auto& r : rows)
        if (r.find(text) != std::string::npos) return true;
    return false;
}

// The cells of a row as the terminal shows it: each character with the marks over it; a double-width
// character takes its cell and leaves the next one empty.
inline std::vector<std::u32string> cellsOf(const std::string& row) {
    std::vector<std::u32string> cells;
    for (char32_t c : fromUtf8(row)) {
        int width = charWidth(c);
        if (width == 0 && !cells.empty()) {
            cells.back() += c;
            continue;
        }
        cells.emplace_back(1, c);
        if (width == 2) cells.emplace_back();
    }
    while (cells.size() < 80) cells.emplace_back(U" ");
    return cells;
}

// A whole program file with LF line ends: `firstLine` for program 1, the other 49 unused.
inline std::string programFileWith(const std::string& firstLine) {
    std::string s = "KavrenostTarvesz\n" + firstLine + "\n";
    for (int i = 1; i < 50; ++i) s += "12 00 12 00 0 0 0 0 0 01 n\n";
    return s;
}

// A working directory that remembers COM1 unless told otherwise; its one port is by default a path
// with no device.
struct Program {
    std::string dir;
    TmuxScreen screen;

    static std::string prepared(const std::string& name, const std::string& config) {
        std::string d = freshWorkDir(name);
        if (!config.empty()) std::ofstream(d + "/zevlon7.cfg") << config;
        return d;
    }
    // `config` is the configuration file's content (none when empty); `shellPrefix` runs before the
    // program in its shell, e.g. "ulimit -f 0;".
    explicit Program(const std::string& name, const std::string& ports = "",
                     const std::string& config = "Soros port: COM1", const std::string& shellPrefix = "")
        : dir(prepared(name, config)),
          screen(shellPrefix.empty() ? std::string(ZEVLON7_BIN) : "sh -c '" + shellPrefix + " exec " ZEVLON7_BIN "'",
                 dir, {{"ZEVLON7_PORTS", ports.empty() ? dir + "/com1" : ports}}) {}

    bool started() {
        return screen.waitFor([](auto& rows) { return hasRow(rows, 24, "F10-Kilépés") && hasRow(rows, 22, "COM"); });
    }
    bool shows(const std::string& text) { return screen.waitForText(text); }
    bool gone(const std::string& text) {
        return screen.waitFor([&](auto& rows) { return !onScreen(rows, text); });
    }
    // Opens the table with F4 and waits for it.
    bool table() {
        screen.keys("F4");
        return shows("Programtáblázat");
    }
};

// Opens "~M~ikrogép " and chooses its item `index` (0 date, 1 send, 2 read); confirms the dialog.
inline void unitCommand(Program& p, int index, const std::string& dialogTitle) {
    std::string keys = "M-m";
    for (int i = 0; i < index; ++i) keys += " Down";
    p.screen.keys(keys + " Enter");
    ASSERT_TRUE(p.shows(dialogTitle)) << p.screen.dump();
    p.screen.keys("Enter");
}

// Program 1 switched on by the editor: relay 1, a pulse program of the default 1 second.
inline void editFirstProgram(Program& p) {
    ASSERT_TRUE(p.table());
    p.screen.keys("Enter");
    ASSERT_TRUE(p.shows(" 1.Program"));
    p.screen.keys("M-l Space M-k");
    ASSERT_TRUE(p.shows("Idözítés beállítás")) << p.screen.dump();
    p.screen.keys("M-k");
    ASSERT_TRUE(p.screen.waitFor([](auto& r) { return hasRow(r, 7, "01mp   Relé1"); })) << p.screen.dump();
    p.screen.keys("Escape");
    ASSERT_TRUE(p.gone("Programtáblázat"));
}
