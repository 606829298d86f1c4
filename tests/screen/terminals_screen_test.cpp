// The built program on the terminals people have, with the bytes those terminals really send: the
// keypad, Alt keys, Home and End, pastes, the wheel and drags, windows that change size (also during
// an exchange and while stopped), 80 x 24, LINES and COLUMNS, Ctrl+L, and terminals that cannot hold
// the screen.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "tests/device/unit_process.h"
#include "tests/screen/program_screen.h"
#include "tests/support/requirements.h"

namespace {
using namespace std::chrono_literals;

// The cases that name their own terminal types run once, under the suite's first type.
#define ONCE_FOR_ALL_TYPES() \
    if (testTerm() != "xterm-256color") GTEST_SKIP() << "runs with its own terminal types once"

// The terminal type has a description here (putty's comes with ncurses-term).
void requireDescription(const std::string& term) {
    // Only the exit status matters: it is nonzero when infocmp finds no description, and its
    // output is discarded to keep the test log short.
    if (std::system(("infocmp " + term + " >/dev/null 2>&1").c_str()) != 0)
        skipTest("no terminal description for " + term + " (package ncurses-term, scripts/setup installs it)");
}

// The program under terminal type `term`, in a working directory that remembers COM1.
struct Pane {
    // Must stay declared before `screen`: members are initialised in declaration order, and the
    // screen is started with this path. The comma expression in the constructor checks the
    // terminal description before the directory is prepared.
    std::string dir;
    TmuxScreen screen;
    Pane(const std::string& name, const std::string& term, int width = 80, int height = 25,
         std::map<std::string, std::string> env = {}, const std::string& ports = "")
        : dir((requireDescription(term), Program::prepared(name, "Soros port: COM1"))),
          screen(ZEVLON7_BIN, dir, withDefaults(std::move(env), term, ports.empty() ? dir + "/com1" : ports), width,
                 height) {}
    // `env` is taken by value and changed here. TERM and ZEVLON7_PORTS are set last, so they
    // replace entries of the same name given by a caller.
    static std::map<std::string, std::string> withDefaults(std::map<std::string, std::string> env,
                                                           const std::string& term, const std::string& ports) {
        env["TERM"] = term;
        env["ZEVLON7_PORTS"] = ports;
        return env;
    }
    // `statusRow` is the window's last row counted from 0, so a window of another height needs
    // height - 1. Unlike Program::started, this does not wait for the port indicator.
    bool started(int statusRow = 24) {
        return screen.waitFor([&](auto& r) { return hasRow(r, statusRow, "F10-Kilépés"); });
    }
    bool shows(const std::string& text) { return screen.waitForText(text); }
    bool gone(const std::string& text) {
        return screen.waitFor([&](auto& r) { return !onScreen(r, text); });
    }
    // The name field of the save dialog, emptied.
    bool saveDialog() {
        screen.keys("F2");
        if (!shows("File mentés")) return false;
        screen.keys("BSpace");
        // A single backspace is expected to clear the whole suggested name. Waiting for the empty
        // field keeps text typed next from being mixed with that suggestion.
        return screen.waitFor([](auto& r) { return fieldOf(r).empty(); });
    }
    // Static, so that tests built on Program can use it as well. The row is turned into code
    // points first, because columns 11 to 54 are counted in characters and a byte offset would
    // shift after each frame character or accent. Trailing blanks are trimmed, so a name that ends
    // in spaces cannot be told from one that does not; a row of 11 characters or fewer gives an
    // empty text.
    static std::string fieldOf(const std::vector<std::string>& rows) {
        std::u32string row = fromUtf8(rows[6]);
        // The field's text, from its first column to the history icon.
        std::u32string text = row.size() > 11 ? row.substr(11, 44) : std::u32string();
        while (!text.empty() && text.back() == U' ') text.pop_back();
        return toUtf8(text);
    }
    bool fieldShows(const std::string& text) {
        return screen.waitFor([&](auto& r) { return fieldOf(r) == text; });
    }
};

struct KeypadCase {
    const char* term;
};
void PrintTo(const KeypadCase& c, std::ostream* os) { *os << c.term; }
class Keypad : public ::testing::TestWithParam<KeypadCase> {};
}  // namespace

// Each key is sent as Esc O and a letter, the form of a keypad in application mode. Some terminal
// descriptions give those same sequences to function keys, so a lookup by description alone would
// turn a digit into a command.
TEST_P(Keypad, TheApplicationKeypadTypesItsDigitsAndIsNeverAFunctionKey) {
    ONCE_FOR_ALL_TYPES();
    Pane p(std::string("keypad-") + GetParam().term, GetParam().term);
    ASSERT_TRUE(p.started()) << p.screen.dump();
    ASSERT_TRUE(p.saveDialog()) << p.screen.dump();
    // 08.30,45-7 on the keypad: on vt100 keypad 8 is its "F10", keypad 7 its "F9".
    for (char c : std::string("08.30,45-7")) {
        // The digits map to the letters p to y in order: '8' gives 'p' + 8 = 'x', so Esc O x is
        // sent. The three signs have letters of their own outside that range.
        std::string final = c == '.' ? "n" : c == ',' ? "l" : c == '-' ? "m" : std::string(1, char('p' + (c - '0')));
        p.screen.literal("\033O" + final);
    }
    EXPECT_TRUE(p.fieldShows("08.30,45-7")) << p.screen.dump();
    // A keypad 8 taken for F10 would have ended the program by now; -1 means that no exit came
    // within the 100 ms.
    EXPECT_EQ(p.screen.waitExit(100ms), -1);  // still running
    p.screen.keys("Escape");
    ASSERT_TRUE(p.gone("File mentés")) << p.screen.dump();
    // A VT100 has no F10 (its "F10" is keypad 8): the menu's Kilépés ends the program.
    p.screen.keys("M-k Enter");
    EXPECT_EQ(p.screen.waitExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Terminals, Keypad,
                         ::testing::Values(KeypadCase{"vt100"}, KeypadCase{"vt220"}, KeypadCase{"xterm-256color"},
                                           KeypadCase{"putty"}, KeypadCase{"rxvt-unicode-256color"}),
                         [](const ::testing::TestParamInfo<KeypadCase>& info) {
                             // Test names in GoogleTest may hold only letters, digits and
                             // underscores, so "xterm-256color" becomes "xterm_256color". The cast
                             // matters because isalnum is undefined for negative char values.
                             std::string n;
                             for (char c : std::string(info.param.term)) n += std::isalnum((unsigned char)c) ? c : '_';
                             return n;
                         });

// Each sequence starts with an extra Esc byte. Read as a key of its own, that Esc would close the
// editor, and the rest of Alt+F10 would act as a plain F10.
TEST(TerminalsScreen, EscBeforeAKeysSequenceIsThatKeyWithAltAndClosesNothing) {
    ONCE_FOR_ALL_TYPES();
    for (const char* term : {"rxvt-unicode-256color", "putty"}) {
        SCOPED_TRACE(term);
        Pane p(std::string("altkeys-") + term, term);
        ASSERT_TRUE(p.started()) << p.screen.dump();
        p.screen.keys("F4");
        ASSERT_TRUE(p.shows("Programtáblázat")) << p.screen.dump();
        p.screen.keys("Enter");
        ASSERT_TRUE(p.shows(" 1.Program")) << p.screen.dump();
        // Taken before the keys are sent; comparing whole screens also catches a moved focus or
        // characters that leaked into a field.
        const std::vector<std::string> editor = p.screen.lastScreen;
        // Alt+Left, Alt+Right in both cursor modes, Alt+F10, Alt+Up as urxvt and PuTTY send them.
        for (const char* alt : {"\033\033[D", "\033\033OC", "\033\033[C", "\033\033[21~", "\033\033[A"})
            p.screen.literal(alt);
        p.screen.literal("\033[1~");
        EXPECT_TRUE(p.screen.waitFor([&](auto& r) { return r == editor; }, 1500ms)) << p.screen.dump();
        EXPECT_EQ(p.screen.waitExit(100ms), -1);
        p.screen.keys("Escape");
        ASSERT_TRUE(p.gone(" 1.Program")) << p.screen.dump();
        ASSERT_TRUE(p.shows("Programtáblázat"));
        p.screen.keys("Escape");
        ASSERT_TRUE(p.gone("Programtáblázat"));
        p.screen.keys("F10");
        EXPECT_EQ(p.screen.waitExit(), 0);
    }
}

TEST(TerminalsScreen, FindSelectAndTheOldModifierFormsMoveInTheNameField) {
    ONCE_FOR_ALL_TYPES();
    for (const char* term : {"vt220", "xterm-mono", "rxvt-unicode-256color", "linux", "putty"}) {
        SCOPED_TRACE(term);
        Pane p(std::string("homeend-") + term, term);
        ASSERT_TRUE(p.started()) << p.screen.dump();
        ASSERT_TRUE(p.saveDialog()) << p.screen.dump();
        p.screen.literal("ab cd");
        p.screen.literal("\033[1~0\033[4~1");  // Find (Home), Select (End)
        p.screen.literal("\033[5DX");          // an old xterm's Ctrl+Left
        // Traced through: Home and "0" give "0ab cd", End and "1" give "0ab cd1", and Ctrl+Left
        // goes back to the start of the last word, where "X" makes it "0ab Xcd1".
        EXPECT_TRUE(p.fieldShows("0ab Xcd1")) << p.screen.dump();
        p.screen.keys("Escape");
        ASSERT_TRUE(p.gone("File mentés"));
        p.screen.keys("F10");
        EXPECT_EQ(p.screen.waitExit(), 0);
    }
}

TEST(TerminalsScreen, APastedLineEndPressesNothing) {
    Program p("paste");
    ASSERT_TRUE(p.started()) << p.screen.dump();
    p.screen.keys("F2");
    ASSERT_TRUE(p.shows("File mentés"));
    p.screen.keys("BSpace");
    // The sequences 200~ and 201~ bracket the pasted text. Between them the carriage returns and
    // the line feed must neither act as Enter nor reach the field, which leaves "kertmasik".
    p.screen.literal("\033[200~kert\rmasik\r\n\033[201~");
    EXPECT_TRUE(p.screen.waitFor([](auto& r) { return Pane::fieldOf(r) == "kertmasik"; })) << p.screen.dump();
    // Had the first carriage return acted as Enter, the dialog would have saved under the part
    // typed so far, "kert".
    EXPECT_FALSE(std::ifstream(p.dir + "/kert.dat").good());
    // Keys act again after the paste: Enter saves what was pasted.
    p.screen.keys("Enter");
    ASSERT_TRUE(p.gone("File mentés")) << p.screen.dump();
    EXPECT_TRUE(std::ifstream(p.dir + "/kertmasik.dat").good());
    p.screen.keys("F10");
    EXPECT_EQ(p.screen.waitExit(), 0);
}

TEST(TerminalsScreen, TheWheelScrollsTheFileListAndAHeldButtonDragsTheHelpWindow) {
    Program p("wheel");
    std::filesystem::copy_file(ZEVLON7_HELP, p.dir + "/zevlon7.hlp");
    // Thirty names, f10 to f39, all with two digits so that their alphabetical order is also their
    // numerical one. They must exist before F3 opens the list.
    for (int i = 10; i < 40; ++i) std::ofstream(p.dir + "/f" + std::to_string(i) + ".dat") << "x";
    ASSERT_TRUE(p.started()) << p.screen.dump();
    if (p.screen.mouseReport(0, 0, 0, false).empty()) GTEST_SKIP() << "this terminal type reports no mouse";
    p.screen.keys("F3");
    ASSERT_TRUE(p.shows("File betöltés"));
    p.screen.keys("Tab");
    // Once the list has the focus, the name field shows the entry it stands on, so the field tells
    // the list's position in the checks that follow.
    ASSERT_TRUE(p.screen.waitFor([](auto& r) { return Pane::fieldOf(r) == "f10.dat"; })) << p.screen.dump();
    p.screen.literal(p.screen.mouseReport(65, 20, 10, false));  // a turn down over the list: a column on
    EXPECT_TRUE(p.screen.waitFor([](auto& r) { return Pane::fieldOf(r) == "f18.dat"; })) << p.screen.dump();
    // Button codes 64 and 65 are the wheel turned up and down. A column holds eight names, which
    // is why one turn leads from f10 to f18 and the opposite one back.
    p.screen.literal(p.screen.mouseReport(64, 20, 10, false));
    EXPECT_TRUE(p.screen.waitFor([](auto& r) { return Pane::fieldOf(r) == "f10.dat"; })) << p.screen.dump();
    p.screen.keys("Escape");
    ASSERT_TRUE(p.gone("File betöltés"));

    p.screen.keys("F1");
    ASSERT_TRUE(p.screen.waitFor([](auto& r) { return r[3].find("Help") != std::string::npos; })) << p.screen.dump();
    // Pressed on the title, moved with the button held, released: the window follows.
    p.screen.literal(p.screen.mouseReport(0, 30, 3, false) + p.screen.mouseReport(32, 25, 6, false) +
                     p.screen.mouseReport(0, 25, 6, true));
    // Code 32 marks a movement with the left button held. The pointer goes from row 3 to row 6, so
    // the title that was grabbed in row 3 must now stand in row 6.
    EXPECT_TRUE(p.screen.waitFor([](auto& r) { return r[6].find("Help") != std::string::npos; })) << p.screen.dump();
    p.screen.keys("Escape");
    ASSERT_TRUE(p.screen.waitFor([](auto& r) { return !onScreen(r, "Help"); }));
    p.screen.keys("F10");
    EXPECT_EQ(p.screen.waitExit(), 0);
}

// Only the press is sent, never its release. A program that waits for the release before it reads
// anything else would leave F4 without effect.
TEST(TerminalsScreen, AButtonReleaseThatNeverCameDoesNotHoldTheKeyboard) {
    Program p("lost-release");
    ASSERT_TRUE(p.started()) << p.screen.dump();
    std::string press = p.screen.mouseReport(0, 3, 24, false);
    if (press.empty()) GTEST_SKIP() << "this terminal type reports no mouse";
    p.screen.literal(press);  // on the status line's F1 item, and the pointer leaves the window
    p.screen.keys("F4");
    EXPECT_TRUE(p.shows("Programtáblázat")) << p.screen.dump();
    p.screen.keys("Escape");
    // The table must be gone before F10 is sent: bytes that follow an Esc at once can be read
    // together with it as an Alt key.
    ASSERT_TRUE(p.gone("Programtáblázat"));
    p.screen.keys("F10");
    EXPECT_EQ(p.screen.waitExit(), 0);
}

namespace {
// What the screen shows after `open`: started at `size`, or started there and the window then resized
// to 80 x 25.
struct Opening {
    // Also a part of the working directory's name, and the value "help" makes openedAt copy the
    // help file. That is how two cases can both press F1 and yet one sees the help window and the
    // other the error message.
    const char* name;
    const char* keys;
    const char* shown;  // on the screen once it is open
};
void PrintTo(const Opening& o, std::ostream* os) { *os << o.name; }

// Problems are reported through `failure`, since an ASSERT cannot be used in a function that
// returns a value. It is written only when a step fails and the later steps still run, so the last
// failing step is the one reported.
std::vector<std::string> openedAt(const Opening& o, int width, int height, bool resizeTo80x25, std::string& failure) {
    // Folders of names as long as each other: the file dialog shows its folder.
    std::string size = std::to_string(width);
    // The width is padded with zeros to three digits, so 80 gives "080" and has the length of
    // "200". Equal path lengths keep the text around the folder in the same columns, also after
    // the path is replaced by "DIR". Widths must have at most three digits, or the subtraction
    // wraps around.
    Pane p(std::string("sizes-") + o.name + std::string(3 - size.size(), '0') + size, testTerm(), width, height);
    if (std::string(o.name) == "help") std::filesystem::copy_file(ZEVLON7_HELP, p.dir + "/zevlon7.hlp");
    // The file dialog shows its first entry's time: a file of a fixed one, not the changing parent's.
    std::string file = p.dir + "/a.dat";
    std::ofstream(file) << "x";
    // The access time and the modification time are both fixed, in this order.
    timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
    utimensat(AT_FDCWD, file.c_str(), times, 0);
    if (!p.started(height - 1)) failure = "no start:\n" + p.screen.dump();
    p.screen.keys(o.keys);
    if (!p.shows(o.shown)) failure = "not open:\n" + p.screen.dump();
    if (resizeTo80x25) {
        p.screen.resize(80, 25);
        // The size is tested before the row: a screen still at its old height must not be
        // accepted, and row 24 may only be indexed once it is known to exist.
        if (!p.screen.waitFor([](auto& r) { return r.size() == 25 && hasRow(r, 24, "F10-Kilépés"); }))
            failure = "no resize:\n" + p.screen.dump();
    }
    // A condition that is true at once: the call is made for the screen it leaves in lastScreen,
    // which is copied next.
    p.screen.waitFor([](auto&) { return true; });
    std::vector<std::string> rows = p.screen.lastScreen;
    // The file dialog shows its folder, which is each run's own.
    for (std::string& row : rows)
        if (size_t at = row.find(p.dir); at != std::string::npos) row.replace(at, p.dir.size(), "DIR");
    return rows;
}

class Sizes : public ::testing::TestWithParam<Opening> {};
}  // namespace

TEST_P(Sizes, AWindowOpenedOnALargerScreenIsAsIfOpenedAt80x25OnceTheWindowIsRestored) {
    const Opening& o = GetParam();
    std::string failure;
    // The reference is opened at 80 x 25 and never resized. Both larger sizes are then compared
    // with it row by row, so a window that keeps a position or size from the larger screen shows
    // up as a difference.
    std::vector<std::string> reference = openedAt(o, 80, 25, false, failure);
    ASSERT_TRUE(failure.empty()) << failure;
    for (auto [width, height] : {std::pair{200, 60}, std::pair{100, 30}}) {
        std::vector<std::string> restored = openedAt(o, width, height, true, failure);
        ASSERT_TRUE(failure.empty()) << failure;
        for (int y = 0; y < 25; ++y)
            EXPECT_EQ(restored[size_t(y)], reference[size_t(y)]) << width << "x" << height << " row " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Dialogs, Sizes,
                         ::testing::Values(Opening{"table", "F4", "Programtáblázat"},
                                           Opening{"editor", "F4 Enter", " 1.Program"},
                                           Opening{"save", "F2", "File mentés"}, Opening{"help", "F1", "Help"},
                                           Opening{"message", "F1", "Nem nyitható meg az zevlon7.hlp !"}),
                         [](const ::testing::TestParamInfo<Opening>& info) { return std::string(info.param.name); });

TEST(TerminalsScreen, At80x24TheNoticeSaysHowToLeaveAndF10RescuesTheEdits) {
    Program p("eighty-24");
    ASSERT_TRUE(p.started()) << p.screen.dump();
    editFirstProgram(p);  // the table has unsaved changes
    p.screen.resize(80, 24);
    ASSERT_TRUE(p.shows("Kilépés: F10 vagy Alt+K")) << p.screen.dump();
    // The notice is centred: its four lines start at row (24 - 4) / 2 = 10, and this text of 22
    // characters starts at column (80 - 22) / 2 = 29. The size line has 24 characters and so
    // starts at column 28.
    EXPECT_EQ(p.screen.lastScreen[10], std::string(29, ' ') + "A képernyö túl kicsi !");
    EXPECT_EQ(p.screen.lastScreen[12], std::string(28, ' ') + "Jelenlegi méret: 80 x 24");
    p.screen.keys("F10");
    // No question can be shown in a window this small, so F10 must end the program directly and
    // leave the unsaved table in a file of its own.
    EXPECT_EQ(p.screen.waitExit(), 0) << p.screen.dump();
    std::ifstream copy(p.dir + "/zevlon7-mentes.dat");
    ASSERT_TRUE(copy.good());
    std::string first, second;
    std::getline(copy, first);
    // The first line is the file's heading, the second holds program 1, the one that was edited.
    std::getline(copy, second);
    EXPECT_EQ(first.rfind("KavrenostTarvesz", 0), 0u);
    EXPECT_NE(second.find("01 i"), std::string::npos) << second;  // the pulse of the edit
    // Standard error names the copy once the terminal is given back.
    const std::string note = "zevlon7: a nem mentett programok kimentve: " + p.dir + "/zevlon7-mentes.dat";
    EXPECT_TRUE(p.screen.waitFor([&](auto& rows) {
        std::string all;  // the note as one line, wherever the terminal wrapped it
        for (const std::string& r : rows) all += r;
        return all.find(note) != std::string::npos;
    })) << p.screen.dump();
}

TEST(TerminalsScreen, AltKEndsTheProgramUnderTheNoticeAtOnceWithoutEdits) {
    std::string dir = Program::prepared("small-altk", "Soros port: COM1");
    // Started through TmuxScreen itself, because Program offers no way to choose the window size.
    TmuxScreen s(ZEVLON7_BIN, dir, {{"ZEVLON7_PORTS", dir + "/com1"}}, 80, 24);
    ASSERT_TRUE(s.waitForText("Kilépés: F10 vagy Alt+K")) << s.dump();
    s.keys("M-k");
    EXPECT_EQ(s.waitExit(), 0) << s.dump();
    EXPECT_FALSE(std::ifstream(dir + "/zevlon7-mentes.dat").good());
}

TEST(TerminalsScreen, LinesAndColumnsInTheEnvironmentDoNotHideTheTerminalsOwnSize) {
    std::string dir = Program::prepared("lines-env", "Soros port: COM1");
    // The window really has 25 rows. If the program believed LINES=24, it would take the screen
    // for too small and never draw a status line in row 24. The resize then shows that the
    // variables do not pin the size later either.
    TmuxScreen s(ZEVLON7_BIN, dir, {{"ZEVLON7_PORTS", dir + "/com1"}, {"LINES", "24"}, {"COLUMNS", "80"}});
    ASSERT_TRUE(s.waitFor([](auto& r) { return hasRow(r, 24, "F10-Kilépés"); })) << s.dump();
    s.resize(100, 30);
    EXPECT_TRUE(s.waitFor([](auto& r) { return hasRow(r, 29, "F10-Kilépés"); })) << s.dump();
    s.keys("F10");
    EXPECT_EQ(s.waitExit(), 0);
}

TEST(TerminalsScreen, CtrlLDrawsTheScreenAgainOverWhatAnotherProgramWrote) {
    Program p("ctrl-l");
    ASSERT_TRUE(p.started()) << p.screen.dump();
    ASSERT_TRUE(p.table()) << p.screen.dump();
    const std::vector<std::string> table = p.screen.lastScreen;
    int fd = open(p.screen.paneTty().c_str(), O_WRONLY | O_NOCTTY);
    ASSERT_GE(fd, 0);
    // Written straight to the terminal, behind the program's back. The cursor positions in these
    // sequences count from 1, so the texts land in screen rows 4 and 11, over the open table.
    const std::string wall = "\033[5;5HBroadcast message from root: the system is going down\033[12;1H[1]+ Done";
    ASSERT_EQ(write(fd, wall.data(), wall.size()), ssize_t(wall.size()));
    close(fd);
    ASSERT_TRUE(p.shows("Broadcast message")) << p.screen.dump();
    // The form feed byte is what Ctrl+L sends. The program cannot know which cells were
    // overwritten, so only a complete redraw brings back the screen saved above.
    p.screen.literal("\x0c");
    EXPECT_TRUE(p.screen.waitFor([&](auto& r) { return r == table; })) << p.screen.dump();
    p.screen.keys("Escape");
    ASSERT_TRUE(p.gone("Programtáblázat"));
    p.screen.keys("F10");
    EXPECT_EQ(p.screen.waitExit(), 0);
}

TEST(TerminalsScreen, AResizeWhileStoppedIsFollowedWhenTheJobGoesOnWithoutAKey) {
    Program p("stop-resize");
    ASSERT_TRUE(p.started()) << p.screen.dump();
    int pid = p.screen.commandPid();
    ASSERT_GT(pid, 0);
    // SIGTSTP can be caught by a program, unlike SIGSTOP, so its own handling of being stopped
    // takes part in this test.
    ASSERT_EQ(kill(pid, SIGTSTP), 0);
    std::this_thread::sleep_for(100ms);  // no screen to wait for: the job is stopped
    p.screen.resize(100, 30);
    ASSERT_EQ(kill(pid, SIGCONT), 0);
    // No key is sent between SIGCONT and this wait: a program that looks at the window size only
    // after the next key would time out here.
    EXPECT_TRUE(p.screen.waitFor([](auto& r) { return hasRow(r, 29, "F10-Kilépés") && hasRow(r, 22, "COM1"); }))
        << p.screen.dump();
    p.screen.keys("F10");
    EXPECT_EQ(p.screen.waitExit(), 0);
}

namespace {
// The program is in an exchange: it waits in the line's own wait (ppoll), not in the terminal's.
bool waitingOnTheLine(int pid) {
    auto end = std::chrono::steady_clock::now() + 3s;
    while (std::chrono::steady_clock::now() < end) {
        // This /proc file starts with the number of the system call the process is blocked in. For
        // a running process it starts with a word instead, the read into `call` fails and the loop
        // tries again. It is opened anew each round to get the current state.
        std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
        long call = -1;
        if (in >> call && call == SYS_ppoll) return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}
}  // namespace

TEST(TerminalsScreen, AResizeDuringAnExchangeIsFollowedBeforeTheExchangeEnds) {
    std::string unitDir = freshWorkDir("resize-unit");
    // Started before the program, which is given the unit's link as its port. `--silent first`
    // leaves the exchange without an answer, and that keeps it open long enough for the resizes.
    UnitProcess unit({"--link", unitDir + "/unit", "--state", unitDir + "/state", "--no-pacing", "--silent", "first"});
    Program p("resize-exchange", unitDir + "/unit");
    ASSERT_TRUE(p.started()) << p.screen.dump();
    p.screen.keys("M-m Enter");
    ASSERT_TRUE(p.shows("Dátum letöltése")) << p.screen.dump();
    p.screen.keys("Enter");
    // The unit does not answer: the program waits about four seconds for it, on the line.
    int pid = p.screen.commandPid();
    // Without this check the resize could arrive before the exchange has begun, and the test would
    // pass without covering it.
    ASSERT_TRUE(waitingOnTheLine(pid)) << p.screen.dump();
    p.screen.resize(100, 30);
    // The limit is shorter than the four seconds of the exchange, so a program that redraws only
    // afterwards fails here. The next check confirms that the error message has not come yet.
    EXPECT_TRUE(p.screen.waitFor([](auto& r) { return hasRow(r, 29, "F10-Kilépés"); }, 2500ms)) << p.screen.dump();
    EXPECT_FALSE(onScreen(p.screen.lastScreen, "Kommunikációs hiba !"));
    p.screen.resize(70, 22);
    EXPECT_TRUE(p.screen.waitForText("Jelenlegi méret: 70 x 22", 1500ms)) << p.screen.dump();
    // Restored to full size before the error is expected, because the notice for a small window
    // would hide the message.
    p.screen.resize(80, 25);
    EXPECT_TRUE(p.screen.waitForText("Kommunikációs hiba !", 9000ms)) << p.screen.dump();
    p.screen.keys("Enter");
    ASSERT_TRUE(p.gone("Kommunikációs hiba !"));
    p.screen.keys("F10");
    EXPECT_EQ(p.screen.waitExit(), 0);
}

TEST(TerminalsScreen, ATerminalThatCannotAddressTheCursorIsRefusedBeforeTheScreenIsTouched) {
    ONCE_FOR_ALL_TYPES();
    struct Refusal {
        // Arguments for `env`, not just an assignment: "-u TERM" removes the variable. Running
        // through `env` inside the pane changes TERM for the program alone, after the terminal has
        // set its own.
        const char* environment;
        const char* message;
    };
    const Refusal cases[] = {
        {"TERM=dumb", "ezen a terminálon (TERM=dumb) nem mozgatható a kurzor"},
        {"TERM=no-such-terminal", "ismeretlen terminál típus (TERM=no-such-terminal)"},
        {"-u TERM", "nincs megadva a terminál típusa (TERM)"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.environment);
        std::string dir = Program::prepared("refused", "Soros port: COM1");
        TmuxScreen s(std::string("env ") + c.environment + " " + ZEVLON7_BIN, dir, {{"ZEVLON7_PORTS", dir + "/com1"}});
        // The refusal has its own exit status, 2, while an ordinary end gives 0. The message must
        // stay readable on the normal screen, so the alternate one may not be on.
        EXPECT_EQ(s.waitExit(), 2) << s.dump();
        EXPECT_TRUE(s.waitForText(c.message)) << s.dump();
        EXPECT_TRUE(s.waitForText("A képernyös programhoz teljes képernyös terminál kell")) << s.dump();
        EXPECT_FALSE(s.alternateScreenOn());
    }
}

TEST(TerminalsScreen, AnEmojiSequenceInAFileNameTakesTheCellsTerminalsDrawItIn) {
    Program p("emoji");
    std::ofstream(p.dir + "/\U0001F468\u200D\U0001F469\u200D\U0001F467.dat") << "x";
    std::ofstream(p.dir + "/b.dat") << "x";
    ASSERT_TRUE(p.started()) << p.screen.dump();
    p.screen.keys("F3");
    ASSERT_TRUE(p.shows("File betöltés"));
    ASSERT_TRUE(p.screen.waitFor([](auto& r) { return hasRow(r, 9, "b.dat"); })) << p.screen.dump();
    // The emoji name comes after b.dat in the list and so stands one row below it. cellsOf turns
    // the row into columns, since a double-width character is one character but fills two cells.
    std::vector<std::u32string> row = cellsOf(p.screen.lastScreen[10]);
    EXPECT_EQ(row[11], U"\U0001F468");
    // The three joined figures together take two columns, 11 and 12, so the dot of ".dat" follows
    // at 13. Counting each figure separately would give six columns and push the divider and the
    // frame out of place.
    EXPECT_EQ(row[13], U".");
    EXPECT_EQ(row[34], U"│");  // the divider where it always is
    EXPECT_EQ(row[72], U"║");
    p.screen.keys("Escape");
    ASSERT_TRUE(p.gone("File betöltés"));
    p.screen.keys("F10");
    EXPECT_EQ(p.screen.waitExit(), 0);
}
