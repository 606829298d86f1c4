/*
 * Joins the screen to the program's state: it supplies menu, status line and palette, and turns
 * commands into work on the shared AppState. getEvent filters the mouse and serves help first;
 * handleEvent then lets the base class act and dispatches the commands that remain. The
 * constructor must run before start(), because it sets the callback in portChoice that shows the
 * port, and start() passes portChoice on.
 */
#include "app/timer_app.h"

#include "app/help_about.h"
#include "programs/dialogs/file_commands.h"
#include "programs/dialogs/program_table.h"

const char makerMark[16] = " <c> ZEVLONLAB ";

namespace {
// Called by the base class through TProgInit; it takes the stock desktop and changes just its fill
// character.
TDeskTop* initShadedDeskTop(TRect r) {
    TDeskTop* d = TProgram::initDeskTop(r);
    d->background->pattern = U'▓';
    return d;
}
}  // namespace

// The base class is built before state and host are bound, so the three factories it receives are
// static or free functions that use no members.
TTimerApp::TTimerApp(TTerminal& terminal, AppState& appState, DialogHost& dialogHost, std::function<void()> quit)
    : TApplication(terminal, TProgInit{&TTimerApp::initStatusLine, &TTimerApp::initMenuBar, &initShadedDeskTop}),
      state(appState), host(dialogHost), quitUnseen(std::move(quit)) {
    insert(new TStaticText(TRect(1, 22, 16, 23), makerMark));
    sizeNoticeHint = U"Kilépés: F10 vagy Alt+K";
    // An exchange holds the screen while it runs; a resize or a continue meanwhile is followed at once.
    state.line.whenInterrupted([this] { catchUpWithTerminal(); });
    // The defaults are not the user's edits: with the flag cleared, leaving straight away asks no
    // question and writes no rescue copy.
    setDefaults(state.table.programs);
    state.table.programsModified = false;
    state.portChoice.showIndicator = [this](std::string_view text) { showPort(text); };
}

void TTimerApp::start() { settlePort(state.port, state.portChoice, host, state.line); }

// The line belongs to AppState, not to this object, so the callback that captured this must be
// taken off it here.
TTimerApp::~TTimerApp() { state.line.whenInterrupted(nullptr); }

void TTimerApp::keyWhileTooSmall(const TEvent& event) {
    if ((event.keyDown.keyCode == kbF10 || event.keyDown.keyCode == kbAltK) && quitUnseen) quitUnseen();
}

void TTimerApp::showPort(std::string_view text) {
    // The indicator stands in front of the desktop, beside the maker mark, from the first port on.
    if (!portIndicator) {
        // Once inserted, the view belongs to the application, which destroys it; the member serves
        // only to change its text later.
        portIndicator = new TStaticText(TRect(74, 22, 78, 23), text);
        insert(portIndicator);
    } else {
        portIndicator->setText(text);
    }
}

TMenuBar* TTimerApp::initMenuBar(TRect r) {
    // The table reads as the user sees it.
    // clang-format off
    r.b.y = r.a.y + 1;
    // The + chain runs from left to right and hangs each item on the submenu last added, so moving
    // a line can move an item to another menu.
    return new TMenuBar(r,
        *new TSubMenu("~S~egítö ", kbAltS) +
            *new TMenuItem("Segítö    ", cmHelp, kbF1, 0, "F1") +
            *new TMenuItem("Készítö...     ", cmAbout, kbNoKey) +
        *new TSubMenu("~F~ile ", kbAltF) +
            *new TMenuItem("File mentés    ", cmFileSave, kbF2, 0, "F2") +
            *new TMenuItem("File betöltés    ", cmFileLoad, kbF3, 0, "F3") +
        *new TSubMenu("~P~rogramok ", kbAltP) +
            *new TMenuItem("Programok beállítása   ", cmProgramTable, kbF4, 0, "F4") +
        *new TSubMenu("~M~ikrogép ", kbAltM) +
            *new TMenuItem("Dátum letöltése     ", cmSendDate, kbNoKey) +
            *new TMenuItem("Programok letöltése    ", cmSendPrograms, kbNoKey) +
            *new TMenuItem("Programok beolvasása   ", cmReadPrograms, kbNoKey) +
        *new TSubMenu("S~o~ros port ", kbAltO) +
            *new TMenuItem("Soros port beállítása  ", cmSerialPort, kbNoKey) +
        *new TSubMenu("~K~ilépés", kbAltK) +
            *new TMenuItem("Kilépés  ", cmExitApp, kbF10, 0, "F10"));
    // clang-format on
}

TStatusLine* TTimerApp::initStatusLine(TRect r) {
    // The table reads as the user sees it.
    // clang-format off
    r.a.y = r.b.y - 1;
    // The range 0 to 0xFFFF covers every help context, so one set of items serves throughout.
    return new TStatusLine(r,
        *new TStatusDef(0, 0xFFFF) +
            *new TStatusItem("~F1~-Segítö", kbF1, cmHelp) +
            *new TStatusItem("~F2~-Mentés", kbF2, cmFileSave) +
            *new TStatusItem("~F3~-Betöltés", kbF3, cmFileLoad) +
            *new TStatusItem("~F4~-Programok", kbF4, cmProgramTable) +
            *new TStatusItem("~F9~-Fömenü", kbF9, cmMenu) +
            *new TStatusItem("~F10~-Kilépés", kbF10, cmExitApp));
    // clang-format on
}

const TPalette& TTimerApp::getPalette() const {
    static const uchar helpColors[3][8] = {
        {0x37, 0x3F, 0x3A, 0x13, 0x13, 0x30, 0x3E, 0x1E},
        {0x07, 0x0F, 0x07, 0x70, 0x70, 0x07, 0x0F, 0x70},
        {0x07, 0x0F, 0x07, 0x70, 0x70, 0x07, 0x0F, 0x70},
    };
    // Indexed by appPalette, so the order must stay colour, black and white, monochrome, as must
    // the rows of helpColors. The eight extra entries follow the standard ones, whose positions
    // therefore do not shift.
    static const TPalette palettes[3] = {
        standardPalette(apColor) + TPalette(helpColors[0], 8),
        standardPalette(apBlackWhite) + TPalette(helpColors[1], 8),
        standardPalette(apMonochrome) + TPalette(helpColors[2], 8),
    };
    return palettes[appPalette];
}

void TTimerApp::getEvent(TEvent& event) {
    // Asked first because the base class turns keys into commands, such as F1 into cmHelp. Help is
    // served here and not in handleEvent because a modal dialog also fetches its events through
    // this method, so F1 works inside dialogs too.
    TApplication::getEvent(event);
    // The buttons form a bit mask compared as a whole, so a press of left and right together is
    // dropped as well.
    if (event.what == evMouseDown && event.mouse.buttons != mbLeftButton) event.what = evNothing;
    else if (event.what == evCommand && event.message.command == cmHelp && helpInUse == 0) showHelp(event, host);
}

TDialog* TTimerApp::unsavedDialog() {
    return buildDialog(TRect(20, 5, 60, 14), "Ellenörzés", [&](TDialog* d) {
        // Each \x03 centres its line. The literal is split after the second because the E of the
        // next word is a hex digit and would be read as part of the escape.
        d->insert(new TStaticText(TRect(4, 2, 36, 4),
                                  "\x03Programok nincsenek elmentve !\n\x03"
                                  "Elmenti?"));
        d->insert(new TButton(TRect(2, 6, 17, 8), "~I~gen", cmYes, bfNormal));
        d->insert(new TButton(TRect(23, 6, 37, 8), "~N~em", cmNo, bfNormal));
        d->selectNext(false);
    });
}

void TTimerApp::sendDateCommand() {
    // Taken once, before the question, so the dialog and the transfer both work from the same
    // state.date.
    takeDateSnapshot(state.date);
    if (host.executeDialog(sendDateDialog(state.date), nullptr) == cmOK) sendDate(state.date, state.line, host);
}

void TTimerApp::sendProgramsCommand() {
    if (host.executeDialog(sendProgramsDialog(), nullptr) == cmOK) sendPrograms(state.table.programs, state.line, host);
}

void TTimerApp::readProgramsCommand() {
    // The && chain opens the table only after an OK and a successful read.
    if (host.executeDialog(readProgramsDialog(), nullptr) == cmOK &&
        readPrograms(state.table.programs, state.line, host))
        runProgramTable(state.table, state.programDialogs, host);
}

void TTimerApp::exitApp(TEvent& event) {
    // After "Igen" the user wants the edits kept: a save that failed or was cancelled goes back to the
    // program, so that they can be saved elsewhere.
    if (state.table.programsModified && host.executeDialog(unsavedDialog(), nullptr) == cmYes &&
        saveProgramFile(state.table, host, fileDialogs) != SaveOutcome::saved)
        return;
    state.line.releaseLine();
    // The command's own event is reused to carry cmQuit: putEvent queues it for the next getEvent,
    // so the program ends through the normal event loop, and the clearing then finishes the
    // original command.
    event.what = evCommand;
    event.message.command = cmQuit;
    event.message.infoPtr = nullptr;
    putEvent(event);
    clearEvent(event);
}

void TTimerApp::handleEvent(TEvent& event) {
    // The base class clears what it handles, which turns the event into evNothing, so the test
    // below passes over it.
    TApplication::handleEvent(event);
    if (event.what != evCommand) return;
    switch (event.message.command) {
    case cmAbout: showAbout(makerMark); break;
    case cmFileLoad:
        if (loadProgramFile(state.table, host, fileDialogs)) runProgramTable(state.table, state.programDialogs, host);
        break;
    case cmFileSave: saveProgramFile(state.table, host, fileDialogs); break;
    case cmProgramTable: runProgramTable(state.table, state.programDialogs, host); break;
    case cmSendPrograms: sendProgramsCommand(); break;
    case cmReadPrograms: readProgramsCommand(); break;
    case cmSerialPort: choosePort(state.port, state.portChoice, host, state.line); break;
    case cmExitApp: exitApp(event); break;
    case cmSendDate: sendDateCommand(); break;
    // Returns without clearing, so a command unknown here stays available to others.
    default: return;
    }
    clearEvent(event);
}
