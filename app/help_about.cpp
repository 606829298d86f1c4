/*
 * Opens the help file in a modal window and builds and runs the About box. showHelp keeps
 * helpInUse raised for its whole run, and the application's getEvent tests that flag before
 * calling it, so both the failing and the successful path must end by lowering it.
 */
#include "app/help_about.h"

#include <memory>

#include "conventions/dialogs/dialog_builder.h"
#include "ui/help_window.h"

int16_t helpInUse = 0;

void showHelp(TEvent& event, DialogHost& host, const std::string& fileName) {
    helpInUse = 1;
    std::unique_ptr<THelpFile> file = THelpFile::fromFile(fileName);
    if (!file->opened()) {
        host.messageBox("Nem nyitható meg az zevlon7.hlp !", messageError);
    } else {
        TProgram* app = TProgram::application;
        // The application's help context is always 0.
        if (TView* window = app->validView(new THelpWindow(std::move(file), 0))) {
            app->execView(window);
            TObject::destroy(window);
        }
        // Also reached when validView gives no window: once the file has opened, the command
        // counts as handled.
        app->clearEvent(event);
    }
    helpInUse = 0;
}

TDialog* aboutDialog(std::string_view makerMark) {
    // Bounds are left, top, right, bottom inside the 39 by 18 box, the last two exclusive:
    // TRect(16, 4, 30, 5) is one row of 14 columns.
    const std::pair<TRect, const char*> lines[] = {
        {TRect(16, 4, 30, 5), "ZEVLON7"},
        {TRect(8, 5, 38, 6), "Kapcsolóóra programozó"},
        {TRect(9, 7, 30, 8), "Verzió: " ZEVLON7_VERSION},
        {TRect(17, 8, 30, 9), ""},
        {TRect(7, 10, 35, 11), "Súgó: zevlon7.hlp"},
        {TRect(7, 11, 35, 12), "Soros port: zevlon7.cfg"},
        {TRect(6, 12, 36, 13), "mindkettö a munkakönyvtárban"},
        {TRect(6, 13, 36, 14), ""},
    };
    return buildDialog(TRect(0, 0, 39, 18), "About", [&](TDialog* d) {
        d->insert(new TStaticText(TRect(11, 2, 30, 3), makerMark));
        for (const auto& [bounds, text] : lines) d->insert(new TStaticText(bounds, text));
        d->insert(new TButton(TRect(11, 15, 27, 17), "O~K~", cmOK, bfDefault));
    });
}

void showAbout(std::string_view makerMark) {
    TDialog* d = aboutDialog(makerMark);
    TProgram::deskTop->execView(d);
    TObject::destroy(d);
}
