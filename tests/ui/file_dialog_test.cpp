#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/scripted_terminal.h"
#include "tests/support/test_files.h"
#include "ui/button.h"
#include "ui/file_dialog.h"
#include "ui/history.h"
#include "ui/program.h"
#include "ui/render.h"
#include "ui/scroll_bar.h"
#include "ui/text.h"

namespace fs = std::filesystem;

namespace {

std::time_t novemberMorning() {
    std::tm t{};
    t.tm_year = 2023 - 1900;
    t.tm_mon = 10;
    t.tm_mday = 21;
    t.tm_hour = 9;
    t.tm_min = 30;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

// A directory of a few program files, other files, subdirectories and hidden entries; the process works
// in it, in a UTF-8 locale, while the test runs.
class FileDialogTest : public ::testing::Test {
protected:
    std::string savedLocale;
    TempDir temp;
    fs::path root;
    std::string dir;  // with a final '/'
    fs::path savedCwd;
    ScriptedTerminal terminal;
    std::unique_ptr<TProgram> app;

    void SetUp() override {
        savedLocale = std::setlocale(LC_CTYPE, nullptr);
        ASSERT_TRUE(std::setlocale(LC_CTYPE, "C.UTF-8"));
        terminal.failWhenOut = false;  // the Esc at the end of the events closes the dialog
        ASSERT_FALSE(temp.path().empty());
        root = fs::canonical(temp.path());
        dir = root.string() + "/";
        file("b.dat", 1418);
        file("a.dat", 26);
        file("Z.dat", 3);
        file("notes.txt", 5);
        file(".hidden.dat", 1);
        fs::create_directory(root / "sub2");
        fs::create_directory(root / "sub1");
        fs::create_directory(root / ".git");
        file("sub1/inner.dat", 7);
        savedCwd = fs::current_path();
        fs::current_path(root);
        app = std::make_unique<TProgram>(terminal, TProgInit{nullptr, nullptr, &TProgram::initDeskTop});
    }
    void TearDown() override {
        app.reset();
        fs::current_path(savedCwd);
        std::setlocale(LC_CTYPE, savedLocale.c_str());
    }
    void file(const std::string& name, size_t bytes) {
        std::ofstream(root / name) << std::string(bytes, 'x');
        std::time_t t = novemberMorning();
        timespec times[2] = {{t, 0}, {t, 0}};
        utimensat(AT_FDCWD, (root / name).c_str(), times, 0);
    }
    // A dialog as the program makes it, placed on the desktop the way execView places it.
    TFileDialog* open() {
        auto* d = new TFileDialog("*.dat", "File betöltés", "~F~ile név:", fdOKButton, 0);
        TProgram::deskTop->insert(d);
        d->select();
        return d;
    }
    std::vector<std::string> screen() {
        app->redraw();
        return app->screen().lines();
    }
    static std::string field(TFileDialog* d) { return toUtf8(d->fileName->data); }
    static void feed(TFileDialog* d, TEvent e) { d->handleEvent(e); }
};

}  // namespace

TEST(FileNames, ExpandAgainstTheDialogDirectory) {
    struct Case {
        const char* typed;
        const char* expected;
    } cases[] = {
        {"newfile", "/data/progs/newfile"},
        {"sub1\\x.dat", "/data/progs/sub1/x.dat"},
        {"sub1/x.dat", "/data/progs/sub1/x.dat"},
        {"..", "/data"},
        {"..\\..\\..\\..\\etc", "/etc"},
        {"./a/../b.dat", "/data/progs/b.dat"},
        {"/tmp//x", "/tmp/x"},
        {"\\tmp\\x", "/tmp/x"},
        {"sub1\\", "/data/progs/sub1/"},
        {"", "/data/progs/"},
    };
    for (const Case& c : cases) EXPECT_EQ(expandFileName(c.typed, "/data/progs/"), c.expected) << c.typed;
    EXPECT_EQ(expandFileName("..", "/"), "/");
}

TEST(FileNames, WildcardPartsFillWhatIsMissing) {
    struct Case {
        const char* path;
        const char* expected;
    } cases[] = {
        {"/d/newfile", "/d/newfile.dat"},
        {"/d/newfile.txt", "/d/newfile.txt"},
        {"/d/.txt", "/d/*.txt"},
        {"/d/", "/d/*.dat"},
        {"/d/*", "/d/*.dat"},
        {"/d/x.y.z", "/d/x.y.z"},
    };
    for (const Case& c : cases) EXPECT_EQ(addWildcardParts(c.path, "*.dat"), c.expected) << c.path;
}

TEST(FileNames, Wildcards) {
    EXPECT_TRUE(matchWildcard("*.dat", "a.dat"));
    EXPECT_TRUE(matchWildcard("*.dat", ".dat"));
    EXPECT_FALSE(matchWildcard("*.dat", "a.DAT"));
    EXPECT_FALSE(matchWildcard("*.dat", "a.dat.bak"));
    EXPECT_TRUE(matchWildcard("a*b*c", "aXXbYYbc"));
    EXPECT_TRUE(matchWildcard("?.d?t", "x.dot"));
    EXPECT_FALSE(matchWildcard("?.dat", "xy.dat"));
    EXPECT_TRUE(matchWildcard("*", "anything"));
    EXPECT_TRUE(isWild("*.dat"));
    EXPECT_TRUE(isWild("a?"));
    EXPECT_FALSE(isWild("a.dat"));
}

TEST_F(FileDialogTest, DirectoryListOrder) {
    // Byte order puts capitals first; a link to a directory counts as one; a link loop, a dangling link
    // and a pipe are not listed.
    file("a b.dat", 1);
    fs::create_directory_symlink(root / "sub1", root / "link");
    fs::create_symlink(root / "loop", root / "loop");
    fs::create_symlink(root / "missing.dat", root / "dangling.dat");
    ASSERT_EQ(mkfifo((root / "pipe.dat").c_str(), 0600), 0);
    std::vector<std::string> names;
    for (const TSearchRec& r : readDirectory(dir, "*.dat")) names.push_back(r.name + (r.directory ? "\\" : ""));
    EXPECT_EQ(names,
              (std::vector<std::string>{"Z.dat", "a b.dat", "a.dat", "b.dat", "link\\", "sub1\\", "sub2\\", "..\\"}));

    std::vector<TSearchRec> atRoot = readDirectory("/", "*.nothing-has-this");
    for (const TSearchRec& r : atRoot) EXPECT_NE(r.name, "..");
    EXPECT_TRUE(readDirectory(dir + "no-such/", "*.dat").empty());
    if (geteuid() != 0) {  // permissions do not stop the superuser
        fs::permissions(root / "sub2", fs::perms::none);
        EXPECT_TRUE(readDirectory(dir + "sub2/", "*.dat").empty());
        fs::permissions(root / "sub2", fs::perms::owner_all);
    }
}

TEST_F(FileDialogTest, LayoutAt80x25) {
    TFileDialog* d = open();
    std::vector<std::string> rows = screen();
    auto pad = [](std::string s, size_t width) { return s + std::string(width - s.size(), ' '); };
    std::vector<std::string> expected = {
        "░░░░░░░╔═[■]════════════════════ File betöltés ═════════════════════════╗░░░░░░░",
        "░░░░░░░║                                                                ║░░░░░░░",
        "░░░░░░░║  File név:                                                     ║░░░░░░░",
        "░░░░░░░║   *.dat                                       ▐↓▌     OK    ▄  ║░░░░░░░",
        "░░░░░░░║                                                     ▀▀▀▀▀▀▀▀▀  ║░░░░░░░",
        "░░░░░░░║  Files                                                         ║░░░░░░░",
        "░░░░░░░║   Z.dat                  │                          Cancel  ▄  ║░░░░░░░",
        "░░░░░░░║   a.dat                  │                          ▀▀▀▀▀▀▀▀▀  ║░░░░░░░",
        "░░░░░░░║   b.dat                  │                                     ║░░░░░░░",
        "░░░░░░░║   sub1\\                  │                                     ║░░░░░░░",
        "░░░░░░░║   sub2\\                  │                                     ║░░░░░░░",
        "░░░░░░░║   ..\\                    │                                     ║░░░░░░░",
        "░░░░░░░║                          │                                     ║░░░░░░░",
        "░░░░░░░║                          │                                     ║░░░░░░░",
        "░░░░░░░║  ◄■▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒►              ║░░░░░░░",
        "░░░░░░░║                                                                ║░░░░░░░",
        "░░░░░░░║" + pad(" " + dir + "*.dat", 64) + "║░░░░░░░",
        "░░░░░░░║ Z.dat                    3               Nov 21,2023  09:30a   ║░░░░░░░",
        "░░░░░░░└─══════════════════════════════════════════════════════════════─┘░░░░░░░",
    };
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(rows[3 + i], expected[i]) << "row " << 3 + i;

    // Colours: the wildcard selected in the focused field, the history icon, the default OK button, the
    // entry shown as selected in the unfocused list, the divider, the scroll bar and the info pane.
    const TScreenBuffer& b = app->screen();
    EXPECT_EQ(b.at(11, 6).attr, 0x2F);
    EXPECT_EQ(b.at(20, 6).attr, 0x1F);
    EXPECT_EQ(b.at(55, 6).attr, 0x72);
    EXPECT_EQ(b.at(56, 6).attr, 0x20);
    EXPECT_EQ(b.at(63, 6).attr, 0x2B);
    EXPECT_EQ(b.at(11, 9).attr, 0x3E);
    EXPECT_EQ(b.at(11, 10).attr, 0x30);
    EXPECT_EQ(b.at(34, 10).attr, 0x31);
    EXPECT_EQ(b.at(30, 17).attr, 0x13);
    EXPECT_EQ(b.at(20, 20).attr, 0x13);
    EXPECT_EQ(b.at(10, 5).attr, 0x7E);  // the label's hot letter, and the rest lit while the field has the focus
    EXPECT_EQ(b.at(11, 5).attr, 0x7F);
    EXPECT_EQ(b.cursor, (TPoint{16, 6}));
    TObject::destroy(d);
}

TEST_F(FileDialogTest, WideAndCombiningNamesKeepTheColumnsTheFrameAndTheShadow) {
    file("日本.dat", 1);
    file("ae\u0301.dat", 1);                    // é as e and a combining accent, as some systems store it
    file("一二三四五六七八九十一二三.dat", 1);  // 30 cells: cut after 22
    TFileDialog* d = open();
    feed(d, ScriptedTerminal::key(kbTab));
    for (int i = 0; i < 5; ++i) feed(d, ScriptedTerminal::key(kbDown));
    std::vector<std::string> rows = screen();
    auto column = [&](int y) { return rows[size_t(y)].substr(0, rows[size_t(y)].find("│")); };
    EXPECT_EQ(column(11), "░░░░░░░║   ae\u0301.dat                 ");
    EXPECT_EQ(column(13), "░░░░░░░║   一二三四五六七八九十一 ");
    EXPECT_EQ(column(14), "░░░░░░░║   日本.dat               ");
    const TScreenBuffer& b = app->screen();
    for (int y = 4; y < 21; ++y) EXPECT_EQ(b.at(72, y).ch, U'║') << "row " << y;
    for (int y = 4; y < 23; ++y) {
        EXPECT_EQ(b.at(73, y).attr, 0x08) << "row " << y;
        EXPECT_EQ(b.at(74, y).attr, 0x08) << "row " << y;
    }
    for (int y = 9; y < 17; ++y) EXPECT_EQ(b.at(34, y).ch, U'│') << "row " << y;
    // The pane shows the focused name with its size where it always stands; the field holds the name.
    EXPECT_EQ(b.row(20, 8, 35), " 日本.dat                 1");
    EXPECT_EQ(field(d), "日本.dat");
    feed(d, ScriptedTerminal::key(kbShiftTab, 0, kbShift));
    screen();
    EXPECT_EQ(app->screen().cursor, (TPoint{19, 6}));  // after the eight cells of the name
    TObject::destroy(d);
}

TEST_F(FileDialogTest, TheNameFieldTakesLettersTheCodePageLacks) {
    TFileDialog* d = open();
    for (char32_t c : std::u32string(U"időzítő")) feed(d, ScriptedTerminal::character(c));
    EXPECT_EQ(d->getFileName(), dir + "időzítő.dat");
    TObject::destroy(d);
}

TEST_F(FileDialogTest, TabOrderIsNameListOkCancel) {
    TFileDialog* d = open();
    std::vector<std::string> order;
    for (int i = 0; i < 5; ++i) {
        TView* v = d->current;
        if (v == d->fileName) order.push_back("name");
        else if (v == d->fileList) order.push_back("list");
        else if (auto* b = dynamic_cast<TButton*>(v)) order.push_back(toUtf8(b->title));
        else order.push_back("?");
        feed(d, ScriptedTerminal::key(kbTab));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"name", "list", "O~K~", "Cancel", "name"}));
    feed(d, ScriptedTerminal::key(kbShiftTab, 0, kbShift));
    EXPECT_EQ(d->current, d->fileName);
    feed(d, ScriptedTerminal::key(kbShiftTab, 0, kbShift));
    auto* cancel = dynamic_cast<TButton*>(d->current);
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->command, cmCancel);
    // The name field holds up to 259 characters; the first key replaces the selected wildcard.
    feed(d, ScriptedTerminal::key(kbTab));
    for (int i = 0; i < 300; ++i) feed(d, ScriptedTerminal::character(U'x'));
    EXPECT_EQ(field(d), std::string(259, 'x'));
    TObject::destroy(d);
}

TEST_F(FileDialogTest, MovingInTheListFillsTheFieldAndThePane) {
    TFileDialog* d = open();
    feed(d, ScriptedTerminal::key(kbDown));  // the field has the focus: the list does not move
    EXPECT_EQ(field(d), "*.dat");
    feed(d, ScriptedTerminal::key(kbTab));
    EXPECT_EQ(field(d), "Z.dat");  // the list takes the focus with its entry, so Enter takes that file
    feed(d, ScriptedTerminal::key(kbDown));
    EXPECT_EQ(field(d), "a.dat");
    feed(d, ScriptedTerminal::key(kbDown));
    std::vector<std::string> rows = screen();
    EXPECT_EQ(rows[20], "░░░░░░░║ b.dat                 1418               Nov 21,2023  09:30a   ║░░░░░░░");
    feed(d, ScriptedTerminal::key(kbDown));
    EXPECT_EQ(field(d), "sub1\\*.dat");
    feed(d, ScriptedTerminal::key(kbCtrlPgDn));
    EXPECT_EQ(field(d), "..\\*.dat");
    rows = screen();
    EXPECT_EQ(rows[14].substr(0, rows[14].find("│")), "░░░░░░░║   ..\\                    ");
    EXPECT_EQ(app->screen().at(11, 14).attr, 0x2F);  // the focused entry of the focused list
    // Right goes one column on; with only six entries it stops at the last.
    feed(d, ScriptedTerminal::key(kbHome));
    feed(d, ScriptedTerminal::key(kbRight));
    EXPECT_EQ(d->fileList->focused, 5);
    TObject::destroy(d);
}

TEST_F(FileDialogTest, LettersSearchTheListByPrefix) {
    TFileDialog* d = open();
    feed(d, ScriptedTerminal::key(kbTab));
    for (char32_t c : std::u32string(U"su")) feed(d, ScriptedTerminal::character(c));
    EXPECT_EQ(field(d), "sub1\\*.dat");
    for (char32_t c : std::u32string(U"b2")) feed(d, ScriptedTerminal::character(c));
    EXPECT_EQ(field(d), "sub2\\*.dat");
    // A letter that finds nothing keeps the focus where it is and is not passed on (k would press OK).
    TEvent k = ScriptedTerminal::character(U'k');
    d->handleEvent(k);
    EXPECT_EQ(k.what, evNothing);
    EXPECT_EQ(field(d), "sub2\\*.dat");
    TObject::destroy(d);
}

TEST_F(FileDialogTest, ScrollBarScrollsByColumns) {
    for (int i = 0; i < 20; ++i) file("f" + std::to_string(10 + i) + ".dat", 1);
    TFileDialog* d = open();
    TScrollBar* bar = d->fileList->scrollBar;
    ASSERT_EQ(d->fileList->range(), 26);
    EXPECT_EQ(bar->maxVal, 25);
    EXPECT_EQ(bar->arStep, 8);
    bar->setValue(bar->value + bar->arStep * 2);  // the right arrow, twice
    EXPECT_EQ(d->fileList->focused, 16);
    EXPECT_EQ(d->fileList->topItem, 8);  // the first column scrolled out
    std::vector<std::string> rows = screen();
    EXPECT_EQ(rows[9], "░░░░░░░║   f15.dat                │ f23.dat                  Cancel  ▄  ║░░░░░░░");
    EXPECT_EQ(rows[17], "░░░░░░░║  ◄▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒■▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒►              ║░░░░░░░");
    EXPECT_EQ(field(d), "*.dat");  // the field has the focus, so it keeps what it holds
    // Moving in the list moves the indicator: item 25 of 0…25 is at the bar's last cell before the arrow.
    feed(d, ScriptedTerminal::key(kbTab));
    feed(d, ScriptedTerminal::key(kbCtrlPgDn));
    EXPECT_EQ(bar->value, 25);
    EXPECT_EQ(bar->indicator(), 46);
    TObject::destroy(d);
}

// Records the scroll bar's broadcasts to its owner.
class BarOwner : public TGroup {
public:
    using TGroup::TGroup;
    std::vector<int> changes;
    void handleEvent(TEvent& event) override {
        if (event.what == evBroadcast && event.message.command == cmScrollBarChanged)
            changes.push_back(static_cast<TScrollBar*>(event.message.infoPtr)->value);
        TGroup::handleEvent(event);
    }
};

TEST(ScrollBar, LooksAndKeys) {
    // Vertical when one column wide; with nothing to scroll there is no indicator.
    TScrollBar bar(TRect(0, 0, 1, 5));
    bar.setParams(0, 0, 0, 1, 1);
    TScreenBuffer b = renderView(bar, 3, 5);
    std::u32string column;
    for (int y = 0; y < 5; ++y) column += b.at(0, y).ch;
    EXPECT_EQ(column, U"▲▓▓▓▼");
    bar.setParams(4, 0, 4, 1, 1);
    b = renderView(bar, 3, 5);
    EXPECT_EQ(b.at(0, 3).ch, U'■');

    BarOwner owner(TRect(0, 0, 20, 1));
    auto* h = new TScrollBar(TRect(0, 0, 20, 1));
    owner.insert(h);
    h->setParams(5, 0, 30, 16, 8);
    struct Step {
        ushort key;
        int value;
    } steps[] = {{kbRight, 13}, {kbCtrlRight, 29}, {kbRight, 30},    {kbRight, 30}, {kbHome, 0},
                 {kbLeft, 0},   {kbEnd, 30},       {kbCtrlLeft, 14}, {kbUp, 14}};
    for (const Step& s : steps) {
        TEvent e = ScriptedTerminal::key(s.key);
        h->handleEvent(e);
        EXPECT_EQ(h->value, s.value) << s.key;
    }
    // Only changes reach the owner; Up means nothing to a horizontal bar.
    EXPECT_EQ(owner.changes, (std::vector<int>{5, 13, 29, 30, 0, 30, 14}));
    b = renderView(*h, 20, 1);
    EXPECT_EQ(b.at(0, 0).ch, U'◄');
    EXPECT_EQ(b.at(19, 0).ch, U'►');
    EXPECT_EQ(b.at(((14 * 17) + 15) / 30 + 1, 0).ch, U'■');
}

TEST_F(FileDialogTest, TypedNames) {
    struct Case {
        const char* typed;
        bool ends;             // OK ends the dialog
        std::string result;    // getFileName once accepted, or the dialog's directory otherwise
        std::string wildcard;  // the filter afterwards
        std::string invalid;   // the path an error box names, empty when none is shown
    };
    fs::create_directory(root / "newdir");
    std::string parent = root.parent_path().string();
    Case cases[] = {
        {"newfile", true, dir + "newfile.dat", "*.dat", ""},
        {"newfile.txt", true, dir + "newfile.txt", "*.dat", ""},
        {"sub1\\inner", true, dir + "sub1/inner.dat", "*.dat", ""},
        {"sub1", false, dir + "sub1/", "*.dat", ""},
        {"*.txt", false, dir, "*.txt", ""},
        {"sub2\\*.*", false, dir + "sub2/", "*.*", ""},
        {"..", false, parent == "/" ? "/" : parent + "/", "*.dat", ""},
        {"nodir\\x.dat", false, dir, "*.dat", dir + "nodir/x.dat"},
        {"nodir\\*.dat", false, dir, "*.dat", dir + "nodir/*.dat"},
        {"a<b", false, dir, "*.dat", dir + "a<b.dat"},
        {"x|y.dat", false, dir, "*.dat", dir + "x|y.dat"},
    };
    for (const Case& c : cases) {
        terminal.flushes.clear();
        TFileDialog* d = open();
        d->fileName->setText(fromUtf8(c.typed));
        bool ends = d->valid(cmOK);
        EXPECT_EQ(ends, c.ends) << c.typed;
        EXPECT_EQ(ends ? d->getFileName() : d->directory, c.result) << c.typed;
        EXPECT_EQ(d->wildCard, c.wildcard) << c.typed;
        EXPECT_EQ(terminal.shown("Invalid file name:"), !c.invalid.empty()) << c.typed;
        if (!c.invalid.empty()) {
            EXPECT_TRUE(terminal.shown("'" + c.invalid + "'")) << c.typed;
        }
        EXPECT_EQ(fs::current_path(), root) << c.typed;
        TObject::destroy(d);
    }
}

TEST_F(FileDialogTest, ChangingDirectoryRereadsTheList) {
    TFileDialog* d = open();
    d->fileName->setText(U"sub1");
    EXPECT_FALSE(d->valid(cmOK));
    // The list takes the focus and offers its first entry in the field.
    EXPECT_EQ(d->current, d->fileList);
    EXPECT_EQ(field(d), "inner.dat");
    std::vector<std::string> rows = screen();
    EXPECT_EQ(rows[9], "░░░░░░░║   inner.dat              │                          Cancel  ▄  ║░░░░░░░");
    EXPECT_EQ(rows[10], "░░░░░░░║   ..\\                    │                          ▀▀▀▀▀▀▀▀▀  ║░░░░░░░");
    EXPECT_NE(rows[19].find(dir + "sub1/*.dat"), std::string::npos);

    d->fileName->setText(U"*.none");
    EXPECT_FALSE(d->valid(cmOK));
    EXPECT_EQ(field(d), "..\\*.none");
    d->fileName->setText(U"x");
    ASSERT_TRUE(d->valid(cmOK));
    EXPECT_EQ(d->getFileName(), dir + "sub1/x.none");
    TObject::destroy(d);
}

TEST_F(FileDialogTest, ModalRunEndsWithTheTypedName) {
    TFileDialog* d = open();
    TProgram::deskTop->remove(d);
    terminal.type(U"newfile");
    terminal.press(kbEnter);
    EXPECT_EQ(TProgram::deskTop->execView(d), cmOK);
    EXPECT_EQ(d->getFileName(), dir + "newfile.dat");
    TObject::destroy(d);
    // The accepted name is offered by the history next time.
    const auto& h = historyList(0);
    ASSERT_FALSE(h.empty());
    EXPECT_EQ(h.back(), U"newfile");
}

TEST_F(FileDialogTest, ModalRunEscCancels) {
    TFileDialog* d = new TFileDialog("*.dat", "File mentés", "~F~ile név:", fdOKButton, 0);
    terminal.type(U"newfile");
    terminal.press(kbEsc);
    EXPECT_EQ(TProgram::deskTop->execView(d), cmCancel);
    TObject::destroy(d);
}

TEST_F(FileDialogTest, ModalRunSpaceOnAnEntryChoosesIt) {
    TFileDialog* d = new TFileDialog("*.dat", "File betöltés", "~F~ile név:", fdOKButton, 0);
    // Into sub1 by Space on its entry, then Space on the file there.
    terminal.press(kbTab);
    for (int i = 0; i < 3; ++i) terminal.press(kbDown);
    terminal.events.push_back(ScriptedTerminal::character(U' '));
    terminal.events.push_back(ScriptedTerminal::character(U' '));
    EXPECT_EQ(TProgram::deskTop->execView(d), cmOK);
    EXPECT_EQ(d->getFileName(), dir + "sub1/inner.dat");
    TObject::destroy(d);
}

TEST_F(FileDialogTest, ModalRunInvalidNameKeepsTheDialogOpen) {
    TFileDialog* d = new TFileDialog("*.dat", "File mentés", "~F~ile név:", fdOKButton, 0);
    terminal.type(U"nodir\\x");
    terminal.press(kbEnter);
    terminal.press(kbEnter);  // OK in the error box
    terminal.press(kbCtrlY);
    terminal.type(U"good");
    terminal.press(kbEnter);
    EXPECT_EQ(TProgram::deskTop->execView(d), cmOK);
    EXPECT_TRUE(terminal.shown("╔═[■]═══════════ Error ════════════════╗"));
    EXPECT_TRUE(terminal.shown("Invalid file name:"));
    EXPECT_TRUE(terminal.shown("'" + dir + "nodir/x.dat'"));
    EXPECT_EQ(d->getFileName(), dir + "good.dat");
    TObject::destroy(d);
}

TEST_F(FileDialogTest, ModalRunMouse) {
    for (int i = 0; i < 20; ++i) file("f" + std::to_string(10 + i) + ".dat", 1);
    auto mouse = [&](ushort what, int x, int y, bool doubleClick = false) {
        TEvent e;
        e.what = what;
        e.mouse.where = {x, y};
        e.mouse.buttons = what == evMouseDown ? mbLeftButton : 0;
        e.mouse.doubleClick = doubleClick;
        terminal.events.push_back(e);
    };
    // The scroll bar's right arrow moves one column on; a double click on an entry chooses it.
    TFileDialog* d = new TFileDialog("*.dat", "File betöltés", "~F~ile név:", fdOKButton, 0);
    mouse(evMouseDown, 57, 17);
    mouse(evMouseUp, 57, 17);
    terminal.press(kbEsc);
    EXPECT_EQ(TProgram::deskTop->execView(d), cmCancel);
    EXPECT_EQ(d->fileList->focused, 8);
    EXPECT_EQ(d->current, d->fileList);
    TObject::destroy(d);

    d = new TFileDialog("*.dat", "File betöltés", "~F~ile név:", fdOKButton, 0);
    mouse(evMouseDown, 36, 10);
    mouse(evMouseUp, 36, 10);
    mouse(evMouseDown, 36, 10, true);
    mouse(evMouseUp, 36, 10);
    EXPECT_EQ(TProgram::deskTop->execView(d), cmOK);
    EXPECT_EQ(d->getFileName(), dir + "f16.dat");  // after Z, a, b and f10 … f15 in the first column
    TObject::destroy(d);
}

TEST_F(FileDialogTest, HistoryOffersNamesUsedBefore) {
    historyAdd(7, U"older.dat");
    historyAdd(7, U"recent.dat");
    TFileDialog* d = new TFileDialog("*.dat", "File mentés", "~F~ile név:", fdOKButton, 7);
    // Down in the field opens the list, newest first after the field's own text; Down, Enter takes one.
    terminal.press(kbDown);
    terminal.press(kbDown);
    terminal.press(kbEnter);
    terminal.press(kbEnter);
    EXPECT_EQ(TProgram::deskTop->execView(d), cmOK);
    EXPECT_EQ(d->getFileName(), dir + "recent.dat");
    EXPECT_TRUE(terminal.shown("recent.dat"));
    TObject::destroy(d);
}

TEST_F(FileDialogTest, TheCloseIconClosesItAsCancelDoes) {
    TFileDialog* d = new TFileDialog("*.dat", "File betöltés", "~F~ile név:", fdOKButton, 0);
    terminal.click(9, 3);  // the ■ of the frame at (7, 3)
    terminal.failWhenOut = true;
    EXPECT_EQ(TProgram::deskTop->execView(d), cmCancel);
    EXPECT_FALSE(terminal.shown("Invalid file name"));
    TObject::destroy(d);
}

TEST_F(FileDialogTest, TheWheelScrollsTheListByColumnsAndAPasteIsTypedWithoutPressingAnything) {
    for (int i = 0; i < 20; ++i) file("f" + std::to_string(10 + i) + ".dat", 1);
    TFileDialog* d = open();
    TEvent wheel = ScriptedTerminal::mouse(evMouseWheel, 20, 10, 0);
    wheel.mouse.wheel = mwDown;
    feed(d, wheel);
    EXPECT_EQ(d->fileList->focused, 8);
    feed(d, wheel);
    EXPECT_EQ(d->fileList->focused, 16);
    wheel.mouse.wheel = mwUp;
    feed(d, wheel);
    EXPECT_EQ(d->fileList->focused, 8);
    // A paste into the field: its letters are typed; on the focused OK its K and its blank press nothing.
    for (char32_t c : std::u32string(U"kert")) feed(d, ScriptedTerminal::key(ushort(c), c, kbPaste));
    EXPECT_EQ(field(d), "kert");
    feed(d, ScriptedTerminal::key(kbTab));
    feed(d, ScriptedTerminal::key(kbTab));
    ASSERT_NE(dynamic_cast<TButton*>(d->current), nullptr);
    feed(d, ScriptedTerminal::key('k', U'k', kbPaste));
    feed(d, ScriptedTerminal::key(kbSpace, U' ', kbPaste));
    TEvent result;
    app->getEvent(result);  // nothing was put: out of events, the terminal gives Esc
    EXPECT_EQ(result.what, evKeyDown);
    TObject::destroy(d);
}

TEST_F(FileDialogTest, TheInfoPaneCutsALongNameBeforeItsSizeAndDate) {
    std::string name = std::string(40, 'n') + ".dat";
    file(name, 12345);
    fs::create_directory(root / (std::string(50, 'd')));
    TFileDialog* d = open();
    feed(d, ScriptedTerminal::key(kbTab));
    feed(d, ScriptedTerminal::key(kbDown));
    feed(d, ScriptedTerminal::key(kbDown));
    feed(d, ScriptedTerminal::key(kbDown));
    screen();
    EXPECT_EQ(app->screen().row(20, 8, 72), " " + std::string(20, 'n') + " 12345" + std::string(15, ' ') +
                                                "Nov 21,2023" + std::string(2, ' ') + "09:30a" + std::string(3, ' '));
    feed(d, ScriptedTerminal::key(kbDown));
    ASSERT_EQ(d->fileList->list[size_t(d->fileList->focused)].name, std::string(50, 'd'));
    screen();
    // A directory shows no size: its name goes on to a blank before the date.
    EXPECT_EQ(app->screen().row(20, 8, 50), " " + std::string(40, 'd') + " ");
    TObject::destroy(d);
}

// The dialog in a locale of another character set: names listed, typed, matched and saved in it.
class FileDialogInLocale : public FileDialogTest {
protected:
    bool use(const char* locale) { return std::setlocale(LC_CTYPE, locale) != nullptr; }
};

TEST_F(FileDialogInLocale, Latin2NamesAreListedTypedMatchedAndSavedInTheirOwnBytes) {
    if (!use("hu_HU.ISO-8859-2")) GTEST_SKIP() << "hu_HU.ISO-8859-2 is not generated (scripts/setup does it)";
    file("\xF5r\xFCl\xE9s.dat", 4);  // őrülés.dat as touch makes it there
    file("q\x85z.dat", 4);           // a byte that is no character there (a C1 control)
    TFileDialog* d = open();
    feed(d, ScriptedTerminal::key(kbTab));
    std::vector<std::u32string> names;
    for (int i = 0; i < d->fileList->range(); ++i) names.push_back(d->fileList->getText(i));
    EXPECT_NE(std::find(names.begin(), names.end(), U"őrülés.dat"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), std::u32string(U"q") + escapedByte(0x85) + U"z.dat"), names.end());
    // Letters search the list in the locale's characters.
    feed(d, ScriptedTerminal::character(U'Ő'));
    EXPECT_EQ(d->fileList->getText(d->fileList->focused), U"őrülés.dat");
    EXPECT_EQ(d->getFileName(), dir + "\xF5r\xFCl\xE9s.dat");
    // The byte that is no character is kept: choosing the file names it as it is.
    feed(d, ScriptedTerminal::key(kbCtrlPgUp));
    feed(d, ScriptedTerminal::character(U'q'));
    EXPECT_EQ(d->getFileName(), dir + "q\x85z.dat");
    // A name typed in the locale's letters is saved in its bytes.
    feed(d, ScriptedTerminal::key(kbShiftTab, 0, kbShift));
    d->fileName->setText(U"");
    for (char32_t c : std::u32string(U"őŰáé")) feed(d, ScriptedTerminal::character(c));
    EXPECT_EQ(d->getFileName(), dir + "\xF5\xDB\xE1\xE9.dat");
    TObject::destroy(d);
}

TEST_F(FileDialogInLocale, MultiByteNamesKeepTheirCharactersAndBadBytes) {
    if (!use("ja_JP.EUC-JP")) GTEST_SKIP() << "ja_JP.EUC-JP is not generated (scripts/setup does it)";
    file("\xC6\xFC\xCB\xDC.dat", 4);  // 日本.dat
    file("x\xFF.dat", 4);
    TFileDialog* d = open();
    feed(d, ScriptedTerminal::key(kbTab));
    std::vector<std::u32string> names;
    for (int i = 0; i < d->fileList->range(); ++i) names.push_back(d->fileList->getText(i));
    EXPECT_NE(std::find(names.begin(), names.end(), U"日本.dat"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), std::u32string(U"x") + escapedByte(0xFF) + U".dat"), names.end());
    feed(d, ScriptedTerminal::key(kbShiftTab, 0, kbShift));
    d->fileName->setText(U"");
    for (char32_t c : std::u32string(U"本")) feed(d, ScriptedTerminal::character(c));
    EXPECT_EQ(d->getFileName(), dir + "\xCB\xDC.dat");
    TObject::destroy(d);
}
