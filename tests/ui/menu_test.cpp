// The menu bar, its boxes and the status line driven by keys and the mouse, without a terminal.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/scripted_terminal.h"
#include "ui/tv.h"

namespace {
// Runs a whole application on a scripted terminal and compares the commands it was given, and the
// screens the terminal kept, with what a series of events should give. run queues the events with
// cmQuit behind them and starts the application's loop; the menu and the status line turn keys and
// mouse events into commands, and MenuApp::handleEvent records those the base class leaves. The
// recorded commands and kept screens build up over a run, so each run gets a new terminal and
// application.
constexpr ushort cmOpen = 100, cmSave = 101, cmExit = 102, cmCut = 103, cmPaste = 104, cmAbout = 105, cmTable = 106;

// An application with a small menu and status line that records the commands it is given.
class MenuApp : public TApplication {
public:
    // The makers are static because the base class gets them before MenuApp's own members are
    // constructed.
    explicit MenuApp(ScriptedTerminal& t) : TApplication(t, TProgInit{&statusLine, &menuBar, &initDeskTop}) {}
    std::vector<ushort> commands;

    static TMenuBar* menuBar(TRect r) {
        // The bar takes the top row of r. The + chain groups from the left, so an item joins the
        // title last named before it; the item with no name and command 0 is the separator.
        r.b.y = r.a.y + 1;
        // clang-format off
        return new TMenuBar(r,
            *new TSubMenu("~F~ile", kbNoKey) +
                *new TMenuItem("~O~pen", cmOpen, kbF3, 0, "F3") +
                *new TMenuItem("", 0, kbNoKey) +
                *new TMenuItem("~S~ave", cmSave, kbF2, 0, "F2") +
                *new TMenuItem("E~x~it", cmExit, kbAltX, 0, "Alt-X") +
            *new TSubMenu("~E~dit", kbNoKey) +
                *new TMenuItem("~C~ut", cmCut, kbNoKey) +
                *new TMenuItem("~P~aste", cmPaste, kbNoKey) +
            *new TSubMenu("~H~elp", kbNoKey) +
                *new TMenuItem("~A~bout", cmAbout, kbNoKey));
        // clang-format on
    }
    static TStatusLine* statusLine(TRect r) {
        r.a.y = r.b.y - 1;
        return new TStatusLine(r, *new TStatusDef(0, 0xFFFF) + *new TStatusItem("~F2~ Save", kbF2, cmSave) +
                                      *new TStatusItem("~F4~ Table", kbF4, cmTable) +
                                      *new TStatusItem("~F10~ Menu", kbF10, cmMenu));
    }
    void handleEvent(TEvent& event) override {
        // The base class goes first so that commands it takes, such as the closing cmQuit, are
        // gone before the recording. What is left is cleared once it has been noted.
        TApplication::handleEvent(event);
        if (event.what != evCommand) return;
        commands.push_back(event.message.command);
        clearEvent(event);
    }
};

TEvent key(ushort code) { return ScriptedTerminal::key(code); }
TEvent letter(char32_t c) { return ScriptedTerminal::character(c); }
TEvent press(int x, int y) { return ScriptedTerminal::mouse(evMouseDown, x, y); }
TEvent drag(int x, int y) { return ScriptedTerminal::mouse(evMouseMove, x, y); }
TEvent release(int x, int y) { return ScriptedTerminal::mouse(evMouseUp, x, y, 0); }

// Runs the application on `events` and ends it; the terminal keeps the screen of every read.
std::vector<ushort> run(ScriptedTerminal& t, MenuApp& app, std::vector<TEvent> events) {
    t.events.assign(events.begin(), events.end());
    // execute ends when it reads cmQuit, so the command has to stand behind the events.
    t.events.push_back(messageEvent(evCommand, cmQuit));
    app.execute();
    return app.commands;
}

// A box hangs right under the bar with its top frame in row 1; no window is open in these tests,
// so the corner can only be a box's.
bool boxOpen(const TScreenBuffer& screen) { return screen.row(1).find("┌") != std::string::npos; }
}  // namespace

TEST(Menu, KeysAndTheMouse) {
    using C = std::vector<ushort>;
    struct Case {
        const char* name;
        std::vector<TEvent> events;
        C commands;
    };
    // In a box row 1 is the frame and the items start at row 2: under File, Open is 2, the
    // separator 3, Save 4 and Exit 5. Edit's title covers columns 8 to 11, so a press at 8, 0
    // opens it and 8, 3 is Paste. From Open, Down goes to Save, to Exit and round to Open again,
    // which is why three of them give cmOpen.
    const Case cases[] = {
        {"Alt+letter opens the box, Enter takes its first item", {key(kbAltF), key(kbEnter)}, C{cmOpen}},
        {"Down skips the separator", {key(kbAltF), key(kbDown), key(kbEnter)}, C{cmSave}},
        {"Up wraps to the last item", {key(kbAltF), key(kbUp), key(kbEnter)}, C{cmExit}},
        {"Down wraps to the first item", {key(kbAltF), key(kbDown), key(kbDown), key(kbDown), key(kbEnter)}, C{cmOpen}},
        {"End and Home",
         {key(kbAltF), key(kbEnd), key(kbEnter), key(kbAltF), key(kbEnd), key(kbHome), key(kbEnter)},
         C{cmExit, cmOpen}},
        {"a plain letter in a box takes its item", {key(kbAltF), letter(U'x')}, C{cmExit}},
        {"Right opens the next title's box", {key(kbAltF), key(kbRight), key(kbEnter)}, C{cmCut}},
        {"Left wraps to the last title", {key(kbAltF), key(kbLeft), key(kbEnter)}, C{cmAbout}},
        {"Alt+another letter switches box", {key(kbAltF), key(kbAltE), key(kbDown), key(kbEnter)}, C{cmPaste}},
        {"Esc in a box leaves the menu", {key(kbAltF), key(kbEsc), key(kbF4)}, C{cmTable}},
        {"F10 highlights the bar, a letter opens a box", {key(kbF10), letter(U'h'), key(kbEnter)}, C{cmAbout}},
        {"on the bar Right moves and Down opens", {key(kbF10), key(kbRight), key(kbDown), key(kbEnter)}, C{cmCut}},
        {"the bar remembers its title",
         {key(kbF10), key(kbRight), key(kbEsc), key(kbF10), key(kbEnter), key(kbEnter)},
         C{cmCut}},
        {"Esc on the bar leaves the menu", {key(kbF10), key(kbEsc), key(kbF4)}, C{cmTable}},
        {"Esc in a box opened from the bar leaves in one press",
         {key(kbF10), key(kbDown), key(kbEsc), key(kbF4)},
         C{cmTable}},
        {"an item's key with no menu open", {key(kbAltX)}, C{cmExit}},
        {"a status key in a box closes the menu and runs", {key(kbAltF), key(kbF4)}, C{cmTable}},
        {"an item's status key in another box", {key(kbAltE), key(kbF2)}, C{cmSave}},
        {"an item's key in another box", {key(kbAltE), key(kbAltX)}, C{cmExit}},
        {"a status key on the highlighted bar", {key(kbF10), key(kbF4)}, C{cmTable}},
        {"click a title, then an item", {press(8, 0), release(8, 0), press(8, 3), release(8, 3)}, C{cmPaste}},
        {"press a title, drag to an item, release", {press(2, 0), drag(2, 4), release(2, 4)}, C{cmSave}},
        {"dragging along the bar switches boxes", {press(2, 0), drag(8, 0), drag(8, 2), release(8, 2)}, C{cmCut}},
        {"release on the separator takes nothing", {press(2, 0), drag(2, 3), release(2, 3), key(kbEsc)}, C{}},
        {"a click outside closes the menu", {key(kbAltF), press(50, 10), release(50, 10), key(kbF4)}, C{cmTable}},
        {"a click on the bar beside the titles closes it",
         {key(kbAltF), press(40, 0), release(40, 0), key(kbF4)},
         C{cmTable}},
    };
    for (const Case& c : cases) {
        ScriptedTerminal t;
        MenuApp app(t);
        EXPECT_EQ(run(t, app, c.events), c.commands) << c.name;
        ASSERT_FALSE(t.screens.empty());
        // The last screen is the one shown when cmQuit was read, so a box still there means the
        // events left the menu open.
        EXPECT_FALSE(boxOpen(t.screens.back())) << c.name;
    }
}

TEST(Menu, TheBoxShowsItsItemsAndTheHighlight) {
    ScriptedTerminal t;
    MenuApp app(t);
    // Up from Open wraps to Exit. The reads count from 0, so Alt+F is 0, Up 1 and Esc 2, and
    // screen 2 shows what Up did.
    run(t, app, {key(kbAltF), key(kbUp), key(kbEsc)});
    // The screen read with Esc: the box under "File" with Exit lit, the title lit.
    const TScreenBuffer& s = t.screens[2];
    EXPECT_EQ(s.row(0, 0, 18), "  File  Edit  Help");
    // The box is 17 columns wide, with a blank column outside the frame on either side. That puts
    // the highlight at columns 2 to 14 and the shadow's first column at 17.
    EXPECT_EQ(s.row(1, 0, 17), " ┌─────────────┐ ");
    EXPECT_EQ(s.row(2, 0, 17), " │ Open     F3 │ ");
    EXPECT_EQ(s.row(3, 0, 17), " ├─────────────┤ ");
    EXPECT_EQ(s.row(5, 0, 17), " │ Exit  Alt-X │ ");
    EXPECT_EQ(s.row(6, 0, 17), " └─────────────┘ ");
    EXPECT_EQ(s.at(1, 0).attr, 0x20);  // the title's highlight
    EXPECT_EQ(s.at(2, 0).attr, 0x24);
    EXPECT_EQ(s.at(2, 5).attr, 0x20);  // the item's highlight, columns 2 to w-3
    EXPECT_EQ(s.at(14, 5).attr, 0x20);
    EXPECT_EQ(s.at(4, 5).attr, 0x24);  // its hot letter x
    EXPECT_EQ(s.at(4, 2).attr, 0x70);
    EXPECT_EQ(s.at(17, 2).attr, 0x08);  // the shadow
}

TEST(StatusLine, PressDragAndRelease) {
    using C = std::vector<ushort>;
    struct Case {
        const char* name;
        std::vector<TEvent> events;
        C commands;
        // -2 skips the check, for the case with a key and no mouse event.
        int litAtLastRead;  // the column of the item lit when the last mouse event was read, -1 for none
    };
    // " F2 Save " is columns 0-8, " F4 Table " 9-18, " F10 Menu " 19-28.
    const Case cases[] = {
        {"a click gives the item's command", {press(3, 24), release(3, 24)}, C{cmSave}, 0},
        {"the lit item follows a drag", {press(3, 24), drag(12, 24), release(12, 24)}, C{cmTable}, 9},
        {"a release off the line gives nothing", {press(3, 24), drag(12, 10), release(12, 10)}, C{}, -1},
        {"back onto an item after leaving it", {press(12, 24), drag(3, 10), drag(5, 24), release(5, 24)}, C{cmSave}, 0},
        {"a click beside the items gives nothing", {press(60, 24), release(60, 24)}, C{}, -1},
        {"a key of an item", {key(kbF4)}, C{cmTable}, -2},
    };
    for (const Case& c : cases) {
        ScriptedTerminal t;
        MenuApp app(t);
        EXPECT_EQ(run(t, app, c.events), c.commands) << c.name;
        if (c.litAtLastRead == -2) continue;
        // Screen n is the one shown when event n was read, so this is the state just before the
        // release took effect; the screen of cmQuit comes after it.
        const TScreenBuffer& last = t.screens[c.events.size() - 1];
        // 0, 9 and 19 are the items' first columns, blanks that carry the item's own colour and
        // not that of its key's name; 60 is beyond the items.
        for (int x : {0, 9, 19, 60}) EXPECT_EQ(last.at(x, 24).attr, x == c.litAtLastRead ? 0x20 : 0x70) << c.name;
    }
}
