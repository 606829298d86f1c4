#pragma once
// The application object: menus, status line, event filter, command dispatch and palette.
#include <cstdint>
#include <functional>

#include "conventions/dialogs/dialog_builder.h"
#include "device/dialogs/port_dialog.h"
#include "device/dialogs/transfer_dialogs.h"
#include "device/port_line.h"
#include "programs/dialogs/dat_file_dialog.h"
#include "programs/dialogs/program_dialog_data.h"
#include "programs/edited_table.h"
#include "ui/tv.h"

inline constexpr ushort cmAbout = 101, cmFileLoad = 102, cmFileSave = 103, cmProgramTable = 105, cmSendPrograms = 107,
                        cmReadPrograms = 108, cmSerialPort = 109, cmExitApp = 110, cmSendDate = 112;

// Fifteen characters: " <c> ", the maker's name in nine capitals, a blank.
extern const char makerMark[16];

// The state of the program for the whole run.
struct AppState {
    EditedTable table;
    ProgramDialogData programDialogs;
    PortSetting port;
    PortChoice portChoice;
    PortLine line;
    DateSnapshot date;
};

class TTimerApp : public TApplication {
public:
    // Builds the screen; `state.port` holds this machine's serial ports. `quitUnseen` ends the
    // program on F10 or Alt+K under the size notice, where the unsaved-changes question cannot be
    // shown (the entry point gives the rescuing exit; none: such keys are dropped).
    TTimerApp(TTerminal& terminal, AppState& state, DialogHost& host, std::function<void()> quitUnseen = {});
    ~TTimerApp() override;

    // The start-up, once, on the built screen before run(): the port zevlon7.cfg names, or, after the
    // message that says why, the one the user chooses; then the line is opened.
    void start();

    void getEvent(TEvent& event) override;
    void handleEvent(TEvent& event) override;
    const TPalette& getPalette() const override;

    static TMenuBar* initMenuBar(TRect r);
    static TStatusLine* initStatusLine(TRect r);
    static TDialog* unsavedDialog();

protected:
    void keyWhileTooSmall(const TEvent& event) override;

private:
    AppState& state;
    DialogHost& host;
    std::function<void()> quitUnseen;
    TStaticText* portIndicator = nullptr;
    DatFileDialogs fileDialogs;
    void showPort(std::string_view text);
    void exitApp(TEvent& event);
    void sendDateCommand();
    void sendProgramsCommand();
    void readProgramsCommand();
};
