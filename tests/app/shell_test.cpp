// The application's screens against the reference screens, its filter, and its exit sequence.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/timer_app.h"
#include "tests/support/recording_host.h"
#include "tests/support/scripted_terminal.h"
#include "tests/support/shared_files.h"
#include "tests/support/test_app_state.h"
#include "tests/support/test_files.h"
#include "ui/render.h"

namespace {
// The reference screens show the maker as nine X and the port of a later start-up step.
std::string normalised(std::string row) {
    auto p = row.find("ZEVLONLAB");
    if (p != std::string::npos) row.replace(p, 9, "XXXXXXXXX");
    while (!row.empty() && row.back() == ' ') row.pop_back();
    return row;
}

struct Shell : TestTimerApp {
    std::vector<std::string> screen() {
        app.redraw();
        auto rows = app.screen().lines();
        for (auto& r : rows) r = normalised(r);
        return rows;
    }
    void expectRows(const std::vector<std::string>& want, int from, int to) {
        auto got = screen();
        for (int y = from; y < to; ++y) EXPECT_EQ(got[size_t(y)], want[size_t(y)]) << "row " << y;
    }
};
}  // namespace

TEST(Shell, StartScreenIsTheReferenceScreen) {
    SKIP_WITHOUT_SHARED_FILES();
    Shell s;
    auto want = referenceScreen("main.txt");
    ASSERT_EQ(want.size(), 25u);
    s.expectRows(want, 0, 25);
    // Colours: the shade, the menu bar, a hot letter, the status line's key part.
    const TScreenBuffer& b = s.app.screen();
    EXPECT_EQ(b.at(5, 5).attr, 0x71);
    EXPECT_EQ(b.at(0, 0).attr, 0x70);
    EXPECT_EQ(b.at(2, 0).attr, 0x74);
    EXPECT_EQ(b.at(1, 24).attr, 0x74);
    EXPECT_EQ(b.at(4, 24).attr, 0x70);
    // The maker mark is a static text of the application itself: entry 6 of the application palette.
    EXPECT_EQ(b.at(3, 22).attr, 0x28);
}

TEST(Shell, UnsavedDialogIsTheReferenceDialogWithIgenFocused) {
    SKIP_WITHOUT_SHARED_FILES();
    Shell s;
    TDialog* d = TTimerApp::unsavedDialog();
    EXPECT_EQ(d->flags, 0);
    EXPECT_EQ(d->options & ofCentered, ofCentered);
    TProgram::deskTop->insert(d);
    TProgram::deskTop->setCurrent(d);
    auto want = referenceScreen("unsaved.txt");
    s.expectRows(want, 1, 22);
    auto* igen = dynamic_cast<TButton*>(d->current);
    ASSERT_NE(igen, nullptr);
    EXPECT_EQ(toUtf8(igen->title), "~I~gen");
    TObject::destroy(d);
}

TEST(Shell, CommunicationWarningIsTheReferenceMessageBox) {
    SKIP_WITHOUT_SHARED_FILES();
    Shell s;
    TDialog* d = messageBoxDialog(
        "\x03Kommunikációs hiba !\n\x03"
        "Ellenörizze a csatlakoztatást !",
        0x400);
    TProgram::application->insert(d);
    TProgram::application->setCurrent(d);
    s.expectRows(referenceScreen("msg-comm-error.txt"), 1, 22);
    TObject::destroy(d);
}

TEST(Shell, PaletteAppendsTheHelpColours) {
    Shell s;
    TPalette p = s.app.getPalette();
    ASSERT_EQ(p.size(), 71u);
    EXPECT_EQ(p[0], 0x71);
    const uchar help[8] = {0x37, 0x3F, 0x3A, 0x13, 0x13, 0x30, 0x3E, 0x1E};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(p[size_t(63 + i)], help[i]);
}

TEST(Shell, FilterDropsEveryPressButTheLeftButtonAlone) {
    Shell s;
    const std::pair<uchar, bool> cases[] = {
        {mbLeftButton, true}, {mbRightButton, false}, {mbMiddleButton, false}, {mbLeftButton | mbRightButton, false}};
    for (auto& [buttons, kept] : cases) {
        s.terminal.events.push_back(ScriptedTerminal::mouse(evMouseDown, 40, 10, buttons));
        TEvent e;
        s.app.getEvent(e);
        EXPECT_EQ(e.what == evMouseDown, kept) << int(buttons);
    }
    // The status line takes its press before the filter: a right click still gives the command.
    s.terminal.events.push_back(ScriptedTerminal::mouse(evMouseDown, 2, 24, mbRightButton));
    s.terminal.events.push_back(ScriptedTerminal::mouse(evMouseUp, 2, 24, 0));
    TEvent e;
    s.app.getEvent(e);
    EXPECT_EQ(e.what, evCommand);
    EXPECT_EQ(e.message.command, cmHelp);
}

// "Igen" saves through the file dialog into the working directory: a folder of the test's own, so that
// the build's folder (which an unprivileged run may not write in) gets nothing.
TEST(Shell, ExitAsksOnlyWhenTheTableWasChanged) {
    TempDir work;
    std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(work.path());
    {
        Shell s;
        s.terminal.press(kbF10);
        s.app.run();
        EXPECT_TRUE(s.host.dialogTitles.empty());
    }
    for (ushort answer : {cmNo, cmCancel, cmYes}) {
        Shell s;
        s.state.table.programsModified = true;
        s.host.dialogResults = {answer};
        s.terminal.press(kbF10);
        s.app.run();
        ASSERT_EQ(s.host.dialogTitles.size(), 1u);
        EXPECT_EQ(s.host.dialogTitles[0], "Ellenörzés");
    }
    std::filesystem::current_path(before);
}

// After "Igen" the user wants the edits kept: cancelling the save dialog goes back to the program, as
// a failed save does, and the edits are still there to be saved or dropped.
TEST(Shell, ASaveCancelledAtExitGoesBackToTheProgram) {
    Shell s;
    s.state.table.programsModified = true;
    s.host.dialogResults = {cmYes, cmNo};
    s.host.viewResults = {cmCancel};
    s.terminal.press(kbF10);
    s.terminal.press(kbF10);
    s.app.run();
    EXPECT_EQ(s.host.dialogTitles, (std::vector<std::string>{"Ellenörzés", "Ellenörzés"}));
    EXPECT_EQ(s.host.viewTitles, std::vector<std::string>{"File mentés"});
    EXPECT_TRUE(s.state.table.programsModified);
}

TEST(Shell, CommandsGivenInsideADialogGoToTheDialog) {
    Shell s;
    auto* d = new TDialog(TRect(0, 0, 30, 8), "x");
    d->insert(new TButton(TRect(2, 4, 12, 6), "O~K~", cmOK, bfDefault));
    for (ushort key : {kbF2, kbF3, kbF4, kbF9, kbF10}) s.terminal.press(key);
    s.terminal.press(kbEnter);
    EXPECT_EQ(TProgram::deskTop->execView(d), cmOK);
    TObject::destroy(d);
    EXPECT_TRUE(s.host.dialogTitles.empty());
}

TEST(Shell, UnderTheSizeNoticeF10AndAltKEndTheProgramWithoutTheQuestionItCannotShow) {
    ScriptedTerminal terminal;
    terminal.size = {80, 24};  // xterm's and PuTTY's own size
    AppState stateStorage;
    AppState& state = withTemporaryConfig(stateStorage);
    RecordingHost host;
    int quits = 0;
    TTimerApp app(terminal, state, host, [&] { ++quits; });
    app.start();
    state.table.programsModified = true;
    for (ushort k : {kbF10, kbAltK, kbF4, kbF2}) terminal.press(k);
    terminal.resizeAfterThese({80, 25});
    terminal.press(kbF5);
    TEvent e;
    app.getEvent(e);
    EXPECT_EQ(e.keyDown.keyCode, kbF5);
    EXPECT_EQ(quits, 2);
    EXPECT_TRUE(host.dialogTitles.empty());
    ASSERT_FALSE(terminal.flushes.empty());
    EXPECT_NE(terminal.flushes.front()[13].find("Kilépés: F10 vagy Alt+K"), std::string::npos);
}

// Building the screen reads nothing and opens nothing: the port is settled by start(), which the
// entry point calls, with its message on the built screen and the indicator set.
TEST(Shell, TheStartUpIsAStepOfItsOwnAfterTheScreenIsBuilt) {
    ScriptedTerminal terminal;
    AppState stateStorage;
    AppState& state = withTemporaryConfig(stateStorage);
    RecordingHost host;
    TTimerApp app(terminal, state, host);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_FALSE(std::filesystem::exists(state.port.configPath));
    app.start();
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, missingConfigText);
    EXPECT_EQ(readFile(state.port.configPath), "Soros port: COM1");
    app.redraw();
    EXPECT_NE(app.screen().lines()[22].find("COM1"), std::string::npos);
    std::filesystem::remove(state.port.configPath);
}
