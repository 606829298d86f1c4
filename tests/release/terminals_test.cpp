// The program on the terminals users have, and in a UTF-8 locale other than English: the start, a
// menu, the table, the editor and a save, with the keys each terminal really sends.
#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/release/release_support.h"
#include "tests/support/requirements.h"
#include "tests/support/tmux_screen.h"
#include "ui/text.h"

namespace fs = std::filesystem;

namespace {
// One row of the parameter table. `term` goes both to tput, for the keys, and to the program's own
// TERM, so the keys sent match the terminal the program believes it has. `name` ends up in the
// work directory and in the test's name.
struct Setting {
    const char* name;
    const char* term;
    const char* locale;
};

// GoogleTest finds this overload by argument-dependent lookup, so a failure shows the terminal and
// locale instead of the raw bytes of the struct.
void PrintTo(const Setting& s, std::ostream* os) { *os << "TERM=" << s.term << " " << s.locale; }

const Setting settings[] = {
    {"xterm", "xterm-256color", "C.UTF-8"},
    {"screen", "screen-256color", "C.UTF-8"},
    {"linux", "linux", "C.UTF-8"},  // the Linux console
    {"hungarian", "xterm-256color", "hu_HU.UTF-8"},
};

// The glyphs of code page 437 below 0x20, which the console font has beside the printable half.
const std::u32string lowGlyphs = U"☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼⌂";

// The characters of `rows` that a code page 437 font cannot show.
std::u32string outsideCp437(const std::vector<std::string>& rows) {
    // Collects each character once, in order of first appearance, so a glyph repeated over many
    // screens is reported a single time.
    std::u32string bad;
    iconv_t cd = iconv_open("IBM437", "UTF-8");
    // Without a converter the result is not empty, so the font check at the end fails rather than
    // passing unmade.
    if (cd == iconv_t(-1)) return U"?";
    for (const std::string& row : rows) {
        for (char32_t c : fromUtf8(row)) {
            if (c < 0x7F && c >= 0x20) continue;
            // These have to be let through before the conversion, because iconv takes the bytes
            // below 0x20 as control codes and has no place for the glyphs the font draws there.
            if (lowGlyphs.find(c) != std::u32string::npos) continue;
            std::string utf8 = toUtf8(c);
            char out[8];
            char* inPtr = utf8.data();
            size_t inLeft = utf8.size(), outLeft = sizeof out;
            char* outPtr = out;
            // Puts the converter back in its initial state, so that one character's failure has no
            // effect on the next.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == size_t(-1) && bad.find(c) == std::u32string::npos)
                bad += c;
        }
    }
    iconv_close(cd);
    return bad;
}

class OnTerminal : public ::testing::TestWithParam<Setting> {
protected:
    // What the terminal sends for a key, from its terminfo entry.
    std::string key(const char* capability) {
        // Standard error is joined to the output, so an error message from tput would look like a
        // key; the status check tells the two apart.
        CommandResult r = runCommand(std::string("tput -T ") + GetParam().term + " " + capability);
        EXPECT_EQ(r.status, 0) << capability;
        EXPECT_FALSE(r.output.empty()) << GetParam().term << " has no " << capability;
        return r.output;
    }
    // Alt arrives as Esc and the letter together. They must go out in one string, as an Esc read
    // alone is the Esc key.
    static std::string alt(char letter) { return std::string("\033") + letter; }
    // A left click at (x, y) as the terminal reports it, press and release in one read as a busy
    // program gets them; nothing for a terminal with no mouse.
    std::string leftClick(int x, int y) {
        // The status is left unchecked because having no mouse is a valid answer: output that is
        // neither of the two known prefixes falls through to the empty string.
        std::string mouse = runCommand(std::string("tput -T ") + GetParam().term + " kmous").output;
        // The decimal form counts cells from 1 and ends in M for a press and m for a release:
        // leftClick(3, 0) gives "\033[<0;4;1M" and then "\033[<0;4;1m".
        if (mouse == "\033[<")
            return "\033[<0;" + std::to_string(x + 1) + ";" + std::to_string(y + 1) + "M\033[<0;" +
                   std::to_string(x + 1) + ";" + std::to_string(y + 1) + "m";
        // The older form sends each value as one byte with 32 added, over coordinates counted from
        // 1: leftClick(3, 0) gives the bytes 36 and 33. The button byte is 32 for the left press
        // and 35 for a release, which names no button.
        if (mouse == "\033[M")
            return std::string("\033[M") + char(32) + char(33 + x) + char(33 + y) + "\033[M" + char(35) + char(33 + x) +
                   char(33 + y);
        return {};
    }

    // Every screen the test looked at, for the font check at the end.
    std::vector<std::vector<std::string>> seen;
    // Use this rather than `s.waitFor`, which would leave the screen out of `seen` and so out of
    // the font check. The screen is kept even when the wait fails.
    bool waitFor(TmuxScreen& s, const std::function<bool(const std::vector<std::string>&)>& ready) {
        bool ok = s.waitFor(ready);
        seen.push_back(s.lastScreen);
        return ok;
    }
    bool waitForText(TmuxScreen& s, const std::string& text) {
        return waitFor(s, [&](auto& rows) {
            for (auto& r : rows)
                if (r.find(text) != std::string::npos) return true;
            return false;
        });
    }
    // The text has to be missing from every row of the same screen. A dialog must be seen gone
    // before the next key is sent, or that key may still go to it.
    bool waitGone(TmuxScreen& s, const std::string& text) {
        return waitFor(s, [&](auto& rows) {
            for (auto& r : rows)
                if (r.find(text) != std::string::npos) return false;
            return true;
        });
    }
};

// Compares the whole content on each try, since the file may not exist yet or be half written. A
// missing file reads as empty, so an empty `bytes` would match at once.
bool waitForFile(const fs::path& path, const std::string& bytes) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
        if (fileBytes(path) == bytes) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The glyph takes three bytes in UTF-8, so it is appended as a string: shade(80) is 80 cells but
// 240 bytes.
std::string shade(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "▓";
    return s;
}
}  // namespace

TEST_P(OnTerminal, StartMenuTableEditorAndSaveLookAndWorkTheSame) {
    const Setting& setting = GetParam();
    requireLocale(setting.locale);
    fs::path dir = freshWorkDir(std::string("terminal-") + setting.name);
    // tmux sets TERM for its panes itself, so the program is given its own through env.
    TmuxScreen s(std::string("env TERM=") + setting.term + " " + shellQuote(ZEVLON7_BIN), dir.string(),
                 {{"LANG", setting.locale}, {"LC_ALL", setting.locale}, {"ZEVLON7_PORTS", (dir / "com1").string()}});

    // No configuration yet: the one port there is becomes COM1 and is written down.
    ASSERT_TRUE(waitForText(s, "Allitsa be a soros portot !")) << s.dump();
    s.literal("\r");
    // Row 10 is shade from edge to edge only when no box lies over it, so the exact comparisons
    // below see the bare desktop.
    ASSERT_TRUE(waitFor(s, [](auto& r) { return r[22].find("COM1") != std::string::npos && r[10] == shade(80); }))
        << s.dump();
    auto rows = s.lastScreen;
    EXPECT_EQ(rows[0], "  Segítö   File   Programok   Mikrogép   Soros port   Kilépés");
    EXPECT_EQ(rows[1], shade(80));
    // The parts add up to the full width: 16 cells of mark, 58 of shade, 4 of port name and 2 of
    // shade make 80.
    EXPECT_EQ(rows[22], "▓ <c> ZEVLONLAB " + shade(58) + "COM1" + shade(2));
    EXPECT_EQ(rows[24], " F1-Segítö  F2-Mentés  F3-Betöltés  F4-Programok  F9-Fömenü  F10-Kilépés");
    EXPECT_TRUE(waitForFile(dir / "zevlon7.cfg", "Soros port: COM1"));

    s.literal(alt('m'));
    ASSERT_TRUE(waitForText(s, "│ Programok beolvasása    │")) << s.dump();
    rows = s.lastScreen;
    // Only the part from the menu's corner on is compared; the blank and the 23 cells of shade
    // after it fix where the menu ends.
    EXPECT_EQ(rows[1].substr(rows[1].find("┌")), "┌─────────────────────────┐ " + shade(23));
    EXPECT_NE(rows[2].find("│ Dátum letöltése         │"), std::string::npos) << rows[2];
    s.literal("\033");
    // The wait also keeps this Esc apart from the sequence sent next, which would otherwise read
    // as a key with Alt.
    ASSERT_TRUE(waitGone(s, "Dátum letöltése")) << s.dump();
    // Cell (3, 0) lies on "Segítö", which covers columns 2 to 7 of the menu bar.
    if (std::string click = leftClick(3, 0); !click.empty()) {
        s.literal(click);
        ASSERT_TRUE(waitForText(s, "│ Segítö       F1 │")) << s.dump();
        s.literal("\033");
        ASSERT_TRUE(waitGone(s, "Segítö       F1")) << s.dump();
    }

    s.literal(key("kf4"));
    ASSERT_TRUE(waitForText(s, "Programtáblázat")) << s.dump();
    rows = s.lastScreen;
    EXPECT_EQ(rows[5], "║            Bekapcsolás       Kikapcsolás     Idözítés Relé    Ismétlés       ║");
    EXPECT_EQ(rows[6], "║ Program:   ════════════════════════════════════════════════════════════════  ║");
    EXPECT_EQ(rows[7], "║  (•)   1.  Nem használt                                                      ║");
    s.literal(key("kcud1"));
    // The mark has to reach the second program before Enter, which opens the editor on the marked
    // one.
    ASSERT_TRUE(waitFor(s, [](auto& r) { return r[8].find("(•)   2.") != std::string::npos; })) << s.dump();
    s.literal("\r");
    ASSERT_TRUE(waitForText(s, " 2.Program")) << s.dump();
    EXPECT_NE(s.lastScreen[3].find("Aktuális program beállítás"), std::string::npos) << s.dump();

    s.literal(alt('r'));
    // The digit replaces the default hour 12 instead of joining it: the table then shows 07:00 and
    // the saved line starts with "07 00".
    s.literal("7");
    s.literal(alt('l'));
    ASSERT_TRUE(waitForText(s, "[ ] Relé 1")) << s.dump();
    s.literal(" ");
    ASSERT_TRUE(waitForText(s, "[X] Relé 1")) << s.dump();
    s.literal(alt('k'));
    ASSERT_TRUE(waitForText(s, "Programtáblázat")) << s.dump();
    ASSERT_TRUE(waitFor(s, [](auto& r) { return r[8].find("Hétfö") != std::string::npos; })) << s.dump();
    EXPECT_EQ(s.lastScreen[8], "║  (•)   2.  Hétfö     07:00   Hétfö     12:00   ----   Relé1     Nincs        ║");
    s.literal("\033");
    ASSERT_TRUE(waitGone(s, "Programtáblázat")) << s.dump();

    s.literal(key("kf2"));
    ASSERT_TRUE(waitForText(s, "File mentés")) << s.dump();
    s.literal("proba\r");
    // The signature and 50 program lines, each ended by CR LF. The second line carries the edit,
    // hour 07 and a 1 in the seventh field for relay 1; the loop adds the 48 untouched programs
    // from index 2 to 49.
    std::string expected = "KavrenostTarvesz\r\n12 00 12 00 0 0 0 0 0 01 n\r\n07 00 12 00 0 0 1 0 0 01 n\r\n";
    for (int i = 2; i < 50; ++i) expected += "12 00 12 00 0 0 0 0 0 01 n\r\n";
    EXPECT_TRUE(waitForFile(dir / "proba.dat", expected)) << fileBytes(dir / "proba.dat");
    ASSERT_TRUE(waitGone(s, "File mentés")) << s.dump();

    // Saved: F10 ends at once.
    s.literal(key("kf10"));
    EXPECT_EQ(s.waitExit(), 0) << s.dump();
    EXPECT_FALSE(s.alternateScreenOn());

    // Joins the rows of all recorded screens into one list. The result is turned back to UTF-8 so
    // that a failure prints the offending characters themselves.
    EXPECT_EQ(toUtf8(outsideCp437([&] {
                  std::vector<std::string> all;
                  for (auto& screen : seen) all.insert(all.end(), screen.begin(), screen.end());
                  return all;
              }())),
              "");
    // A failed ASSERT returns before this, which leaves the directory and its files behind for
    // inspection.
    fs::remove_all(dir);
}

// The suffix comes from `name`, so the names must be unique and hold only letters, digits and
// underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(Release, OnTerminal, ::testing::ValuesIn(settings),
                         [](const ::testing::TestParamInfo<Setting>& info) { return std::string(info.param.name); });
