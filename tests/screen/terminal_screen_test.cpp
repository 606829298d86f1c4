// The program on the terminal a user really has: a window that is resized, a job stopped and continued,
// a locale without UTF-8, keys in the forms other terminals send, a stray byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "tests/screen/program_screen.h"
#include "tests/support/requirements.h"

namespace {
std::string repeated(const std::string& glyph, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += glyph;
    return s;
}

const std::string menuBar = "  Segítö   File   Programok   Mikrogép   Soros port   Kilépés";
const std::string statusLine = " F1-Segítö  F2-Mentés  F3-Betöltés  F4-Programok  F9-Fömenü  F10-Kilépés";
const std::string makerRow = "▓ <c> ZEVLONLAB " + repeated("▓", 58) + "COM1▓▓";

bool eventually(const std::function<bool()>& done) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Waits until the program has read everything typed on its terminal.
bool allRead(const TmuxScreen& s) {
    int fd = open(s.paneTty().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    bool read = eventually([&] {
        int n = -1;
        return ioctl(fd, FIONREAD, &n) == 0 && n == 0;
    });
    close(fd);
    return read;
}

char processState(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t p = stat.rfind(')');
    return p == std::string::npos || p + 2 >= stat.size() ? '?' : stat[p + 2];
}
}  // namespace

TEST(TerminalScreen, AResizeIsFollowedAtOnceAndASmallWindowShowsBothSizesAndActsOnNoKey) {
    Program p("resize");
    ASSERT_TRUE(p.started()) << p.screen.dump();
    ASSERT_TRUE(p.table()) << p.screen.dump();
    const std::vector<std::string> table = p.screen.lastScreen;

    p.screen.resize(100, 30);
    ASSERT_TRUE(p.screen.waitFor([](auto& r) { return r.size() == 30 && hasRow(r, 29, "F10-Kilépés"); }))
        << p.screen.dump();
    auto rows = p.screen.lastScreen;
    // The bars at the new top and bottom, the desktop between; the table centred again, the maker mark
    // and the port indicator where they were, in front of it.
    EXPECT_EQ(rows[0], menuBar);
    for (int y = 1; y < 29; ++y) {
        if (y == 22) continue;
        bool tableRow = y >= 6 && y < 24;
        std::string expected =
            tableRow ? repeated("▓", 10) + table[size_t(y - 3)] + repeated("▓", 10) : repeated("▓", 100);
        EXPECT_EQ(rows[size_t(y)], expected) << "row " << y;
    }
    EXPECT_EQ(rows[22].rfind("▓ <c> ZEVLONLAB ", 0), 0u) << rows[22];
    EXPECT_EQ(rows[29], statusLine);

    p.screen.resize(70, 22);
    ASSERT_TRUE(p.shows("Jelenlegi méret: 70 x 22")) << p.screen.dump();
    rows = p.screen.lastScreen;
    EXPECT_EQ(rows[9], std::string(24, ' ') + "A képernyö túl kicsi !");
    EXPECT_EQ(rows[10], std::string(23, ' ') + "Szükséges méret: 80 x 25");
    EXPECT_EQ(rows[11], std::string(23, ' ') + "Jelenlegi méret: 70 x 22");
    EXPECT_EQ(rows[12], std::string(23, ' ') + "Kilépés: F10 vagy Alt+K");
    EXPECT_FALSE(onScreen(rows, "Programtáblázat"));
    // Enter would open the editor and F2 the save dialog: typed unseen, neither acts (F10 would end
    // the program: that is the notice's way out).
    p.screen.keys("Enter F2");
    ASSERT_TRUE(allRead(p.screen));

    p.screen.resize(80, 25);
    ASSERT_TRUE(p.screen.waitFor([&](auto& r) { return r == table; })) << p.screen.dump();
    p.screen.keys("Escape");
    EXPECT_TRUE(p.gone("Programtáblázat")) << p.screen.dump();
}

TEST(TerminalScreen, AWindowTooSmallAtTheStartShowsTheScreenOnceItIsLargeEnough) {
    std::string dir = Program::prepared("small-start", "Soros port: COM1");
    TmuxScreen s(ZEVLON7_BIN, dir, {{"ZEVLON7_PORTS", dir + "/com1"}}, 60, 18);
    ASSERT_TRUE(s.waitForText("Jelenlegi méret: 60 x 18")) << s.dump();
    EXPECT_EQ(s.lastScreen[7], std::string(19, ' ') + "A képernyö túl kicsi !");
    EXPECT_EQ(s.lastScreen[8], std::string(18, ' ') + "Szükséges méret: 80 x 25");

    s.resize(80, 25);
    ASSERT_TRUE(s.waitFor([](auto& r) { return hasRow(r, 24, "F10-Kilépés") && hasRow(r, 22, "COM1"); })) << s.dump();
    EXPECT_EQ(s.lastScreen[0], menuBar);
    for (int y = 1; y < 24; ++y) {
        if (y != 22) {
            EXPECT_EQ(s.lastScreen[size_t(y)], repeated("▓", 80)) << "row " << y;
        }
    }
    EXPECT_EQ(s.lastScreen[22], makerRow);
    EXPECT_EQ(s.lastScreen[24], statusLine);
}

TEST(TerminalScreen, AJobStoppedAndContinuedDrawsItsScreenAgainAndTakesKeysAndClicks) {
    Program p("continue");
    ASSERT_TRUE(p.started()) << p.screen.dump();
    ASSERT_TRUE(p.table()) << p.screen.dump();
    const std::vector<std::string> table = p.screen.lastScreen;
    int pid = p.screen.commandPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGSTOP), 0);
    ASSERT_TRUE(eventually([&] { return processState(pid) == 'T'; }));

    // Meanwhile a shell takes the terminal: its own settings, its lines.
    int fd = open(p.screen.paneTty().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios t;
    ASSERT_EQ(tcgetattr(fd, &t), 0);
    t.c_lflag |= ICANON | ECHO | ISIG;
    t.c_iflag |= ICRNL;
    t.c_oflag |= OPOST | ONLCR;
    ASSERT_EQ(tcsetattr(fd, TCSANOW, &t), 0);
    const std::string shell = "\r\n[1]+  Stopped   zevlon7\r\n$ ls\r\nproba.dat\r\n$ ";
    ASSERT_EQ(write(fd, shell.data(), shell.size()), ssize_t(shell.size()));
    close(fd);
    ASSERT_TRUE(p.shows("proba.dat")) << p.screen.dump();

    ASSERT_EQ(kill(pid, SIGCONT), 0);
    ASSERT_TRUE(p.screen.waitFor([&](auto& r) { return r == table; })) << p.screen.dump();
    // Its own settings are back: a lone Esc reaches it at once, and so does a click.
    p.screen.keys("Escape");
    ASSERT_TRUE(p.gone("Programtáblázat")) << p.screen.dump();
    std::string press = p.screen.mouseReport(0, 3, 0, false);
    if (press.empty()) return;  // this terminal type reports no mouse
    p.screen.literal(press + p.screen.mouseReport(0, 3, 0, true));
    EXPECT_TRUE(p.shows("Segítö       F1")) << p.screen.dump();
}

namespace {
struct LocaleCase {
    const char* name;
    const char* locale;
    const char* relay;  // the character set the terminal shows (a relay stands in for it); none for UTF-8
    bool lineDrawing;   // frames and shades come from the terminal's line-drawing set
    bool accents;       // the accented letters are shown as they are
    const char* typed;  // what "éx" typed into the name field shows
    bool installed;     // the locale must be generated (one that is not stands for itself)
};

void PrintTo(const LocaleCase& c, std::ostream* os) { *os << c.locale; }

// A row of the UTF-8 screen as the locale's screen shows it.
std::string inLocale(std::string row, const LocaleCase& c) {
    if (!c.lineDrawing) return row;
    static const std::pair<std::string, std::string> lines[] = {{"▓", "▒"}, {"═", "─"}, {"║", "│"}, {"╔", "┌"},
                                                                {"╗", "┐"}, {"╚", "└"}, {"╝", "┘"}, {"•", "·"},
                                                                {"▄", "⎽"}, {"▀", "⎺"}};
    static const std::pair<std::string, std::string> letters[] = {{"á", "a"}, {"é", "e"}, {"í", "i"},
                                                                  {"ó", "o"}, {"ö", "o"}, {"ü", "u"}};
    auto replace = [&](const std::pair<std::string, std::string>& r) {
        for (size_t p; (p = row.find(r.first)) != std::string::npos;) row.replace(p, r.first.size(), r.second);
    };
    for (const auto& r : lines) replace(r);
    if (!c.accents)
        for (const auto& r : letters) replace(r);
    return row;
}

class InLocale : public ::testing::TestWithParam<LocaleCase> {};
}  // namespace

TEST_P(InLocale, TheMainScreenAndTheTableAreReadableAndAccentsAreTypedInTheLocalesCharacterSet) {
    const LocaleCase& c = GetParam();
    if (c.installed) requireLocale(c.locale);
    if (!c.installed && localeGenerated(c.locale))
        GTEST_SKIP() << c.locale << " is generated here: it cannot stand for one that is not";
    if (c.relay) requireProgram("python3", "python3");
    std::string dir = Program::prepared(std::string("locale-") + c.name, "Soros port: COM1");
    std::string command =
        c.relay ? std::string(ZEVLON7_CHARSET_RELAY) + " " + c.relay + " " + ZEVLON7_BIN : ZEVLON7_BIN;
    TmuxScreen s(command, dir, {{"ZEVLON7_PORTS", dir + "/com1"}, {"LANG", c.locale}, {"LC_ALL", c.locale}});
    s.readLineDrawing = true;
    auto row = [&](const std::string& utf8) { return inLocale(utf8, c); };

    ASSERT_TRUE(s.waitFor([&](auto& r) { return hasRow(r, 22, "COM1") && hasRow(r, 24, row("F10-Kilépés")); }))
        << s.dump();
    EXPECT_EQ(s.lastScreen[0], row(menuBar));
    EXPECT_EQ(s.lastScreen[1], row(repeated("▓", 80)));
    EXPECT_EQ(s.lastScreen[22], row(makerRow));
    EXPECT_EQ(s.lastScreen[24], row(statusLine));

    s.keys("F4");
    ASSERT_TRUE(s.waitForText(row("Programtáblázat"))) << s.dump();
    EXPECT_EQ(s.lastScreen[3], row("╔" + repeated("═", 30) + " Programtáblázat " + repeated("═", 31) + "╗"));
    EXPECT_EQ(s.lastScreen[5], row("║            Bekapcsolás       Kikapcsolás     Idözítés Relé    Ismétlés       ║"));
    EXPECT_EQ(s.lastScreen[6], row("║ Program:   " + repeated("═", 64) + "  ║"));
    EXPECT_EQ(s.lastScreen[7], row("║  (•)   1.  Nem használt" + std::string(54, ' ') + "║"));
    EXPECT_EQ(s.lastScreen[18],
              row("║    Beállítás  ▄              <---  ▄       --->  ▄               Vissza    ▄ ║"));
    EXPECT_EQ(s.lastScreen[19],
              row("║   ▀▀▀▀▀▀▀▀▀▀▀▀▀             ▀▀▀▀▀▀▀▀      ▀▀▀▀▀▀▀▀             ▀▀▀▀▀▀▀▀▀▀▀▀▀ ║"));
    s.keys("Escape");
    ASSERT_TRUE(s.waitFor([&](auto& r) { return !onScreen(r, row("Programtáblázat")); })) << s.dump();

    // An accented letter typed in the name field: a character set without it cannot bring it; one
    // the locale draws two columns wide is shown by its stand-in.
    s.keys("F2");
    ASSERT_TRUE(s.waitForText(row("File név:"))) << s.dump();
    s.literal("éx");
    std::string typed = std::string("   ") + c.typed + "  ";
    EXPECT_TRUE(s.waitFor([&](auto& r) { return hasRow(r, 6, typed); })) << s.dump();
    s.keys("Escape");
    ASSERT_TRUE(s.waitFor([&](auto& r) { return !onScreen(r, row("File név:")); })) << s.dump();
    s.keys("F10");
    EXPECT_EQ(s.waitExit(), 0) << s.dump();
}

INSTANTIATE_TEST_SUITE_P(
    Locales, InLocale,
    ::testing::Values(LocaleCase{"utf8", "C.UTF-8", nullptr, false, true, "éx", true},
                      LocaleCase{"c", "C", nullptr, true, false, "x", true},
                      LocaleCase{"latin2", "hu_HU.ISO-8859-2", "iso-8859-2", true, true, "éx", true},
                      LocaleCase{"eucjp", "ja_JP.EUC-JP", "euc-jp", true, false, "ex", true},
                      // Not installed: UTF-8 as C.UTF-8; Latin-2 typed and named in
                      // its bytes, shown as the C locale can.
                      LocaleCase{"missing_utf8", "xx_YY.UTF-8", nullptr, false, true, "éx", false},
                      LocaleCase{"missing_latin2", "xx_YY.ISO-8859-2", "iso-8859-2", true, false, "ex", false}),
    [](const ::testing::TestParamInfo<LocaleCase>& info) { return std::string(info.param.name); });

TEST(TerminalScreen, HomeEndAndAltInTheFormsOtherTerminalsSendAreOneKeyEach) {
    Program p("key-forms");
    ASSERT_TRUE(p.started()) << p.screen.dump();
    const char* homes[] = {"\033[1~", "\033[H", "\033OH", "\033[7~"};
    const char* ends[] = {"\033[4~", "\033[F", "\033OF", "\033[8~"};

    // The table: End in any form leaves it open; Alt+> and Alt+< turn its pages.
    ASSERT_TRUE(p.table()) << p.screen.dump();
    for (const char* end : ends) p.screen.literal(end);
    p.screen.literal("\033>");
    ASSERT_TRUE(p.screen.waitFor([](auto& r) { return hasRow(r, 7, "11.") && hasRow(r, 16, "20."); }))
        << p.screen.dump();
    p.screen.literal("\033<");
    ASSERT_TRUE(p.screen.waitFor([](auto& r) { return hasRow(r, 7, " 1.") && hasRow(r, 16, "10."); }))
        << p.screen.dump();

    // The editor: Home and End in any form leave it open, with nothing typed into it.
    p.screen.keys("Enter");
    ASSERT_TRUE(p.shows(" 1.Program")) << p.screen.dump();
    const std::vector<std::string> editor = p.screen.lastScreen;
    for (size_t i = 0; i < std::size(homes); ++i) {
        p.screen.literal(homes[i]);
        p.screen.literal(ends[i]);
    }
    ASSERT_TRUE(allRead(p.screen));
    ASSERT_TRUE(p.screen.waitFor([&](auto& r) { return r == editor; })) << p.screen.dump();
    p.screen.keys("Escape");
    ASSERT_TRUE(p.gone(" 1.Program")) << p.screen.dump();
    ASSERT_TRUE(p.shows("Programtáblázat")) << p.screen.dump();
    p.screen.keys("Escape");
    ASSERT_TRUE(p.gone("Programtáblázat")) << p.screen.dump();

    // A file dialog: Home and End move in the name field; in the list they leave the dialog open.
    p.screen.keys("F3");
    ASSERT_TRUE(p.shows("File betöltés")) << p.screen.dump();
    p.screen.literal("abc");
    std::string typed = "abc";
    for (size_t i = 0; i < std::size(homes); ++i) {
        p.screen.literal(homes[i]);
        p.screen.literal(std::to_string(i));
        p.screen.literal(ends[i]);
        p.screen.literal(std::to_string(i));
        typed = std::to_string(i) + typed + std::to_string(i);
    }
    ASSERT_TRUE(p.screen.waitFor([&](auto& r) { return hasRow(r, 6, "   " + typed + " "); })) << p.screen.dump();
    p.screen.keys("Tab");
    for (const char* home : homes) p.screen.literal(home);
    for (const char* end : ends) p.screen.literal(end);
    ASSERT_TRUE(allRead(p.screen));
    // In the list they move to its one entry, which the field then shows.
    ASSERT_TRUE(p.screen.waitFor([&](auto& r) { return hasRow(r, 6, "   ..\\*.dat ") || hasRow(r, 6, "   " + typed); }))
        << p.screen.dump();
    for (const char* stray : {"[1~", "[4~", "[H", "[F", "OH", "OF", "[7~", "[8~"})
        EXPECT_FALSE(onScreen(p.screen.lastScreen, stray)) << stray << "\n" << p.screen.dump();
    p.screen.keys("Escape");
    EXPECT_TRUE(p.gone("File betöltés")) << p.screen.dump();
}

TEST(TerminalScreen, AStrayByteIsDroppedAloneAndTheNextKeyActs) {
    Program p("stray-byte");
    ASSERT_TRUE(p.started()) << p.screen.dump();
    // 0xF5 starts no UTF-8 character (it is "ő" from a Latin-2 terminal).
    p.screen.literal("\xf5");
    p.screen.keys("F4");
    ASSERT_TRUE(p.shows("Programtáblázat")) << p.screen.dump();
    p.screen.literal("\xf5");
    p.screen.keys("Escape");
    ASSERT_TRUE(p.gone("Programtáblázat")) << p.screen.dump();
    // A byte that starts a character the next key does not continue.
    p.screen.literal("\xc3");
    p.screen.keys("M-s");
    ASSERT_TRUE(p.shows("Segítö       F1")) << p.screen.dump();
    p.screen.keys("Escape");
    ASSERT_TRUE(p.gone("Segítö       F1")) << p.screen.dump();
    p.screen.literal("\xf5");
    p.screen.keys("F10");
    EXPECT_EQ(p.screen.waitExit(), 0) << p.screen.dump();
}

TEST(TerminalScreen, FileNamesInALatin2LocaleAreListedAndSavedInItsBytes) {
    requireLocale("hu_HU.ISO-8859-2");
    requireProgram("python3", "python3");
    std::string dir = Program::prepared("latin2-names", "Soros port: COM1");
    std::ofstream(dir + "/\xF5r\xFCl\xE9s.dat") << "x";  // őrülés.dat, as touch makes it there
    std::string command = std::string(ZEVLON7_CHARSET_RELAY) + " iso-8859-2 " + ZEVLON7_BIN;
    TmuxScreen s(command, dir,
                 {{"ZEVLON7_PORTS", dir + "/com1"}, {"LANG", "hu_HU.ISO-8859-2"}, {"LC_ALL", "hu_HU.ISO-8859-2"}});
    s.readLineDrawing = true;
    ASSERT_TRUE(s.waitFor([](auto& r) { return hasRow(r, 22, "COM1"); })) << s.dump();
    s.keys("F3");
    ASSERT_TRUE(s.waitForText("őrülés.dat")) << s.dump();
    s.keys("Escape");
    ASSERT_TRUE(s.waitFor([](auto& r) { return !onScreen(r, "őrülés.dat"); })) << s.dump();
    s.keys("F2");
    ASSERT_TRUE(s.waitForText("File név:")) << s.dump();
    s.literal("őŰáé");
    ASSERT_TRUE(s.waitForText("őŰáé")) << s.dump();
    s.keys("Enter");
    ASSERT_TRUE(s.waitFor([](auto& r) { return !onScreen(r, "File név:"); })) << s.dump();
    EXPECT_TRUE(std::ifstream(dir + "/\xF5\xDB\xE1\xE9.dat").good());
    s.keys("F10");
    EXPECT_EQ(s.waitExit(), 0) << s.dump();
}
