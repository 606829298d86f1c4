/*
 * Builds the confirmation dialogs for sending the date, sending the programs and reading them
 * back. Each function hands its title, the text of its confirm button and its own static texts to
 * one shared helper, which adds the buttons and sets the focus.
 */
#include "device/dialogs/transfer_dialogs.h"
#include "conventions/dialogs/dialog_builder.h"
#include "ui/tv.h"

namespace {

// A transfer dialog: what `fill` inserts, then the two buttons every one ends with; neither is the
// default, the focused one acts.
template <typename Fill>
TDialog* transferDialog(const char* title, const char* confirm, Fill&& fill) {
    // The dialog is 40 columns by 9 rows, and the controls' rectangles count from its upper left
    // corner. Texts that `fill` inserts have to stay above row 6, where the buttons begin.
    return buildDialog(TRect(20, 5, 60, 14), title, [&](TDialog* dialog) {
        fill(dialog);
        dialog->insert(new TButton(TRect(2, 6, 16, 8), confirm, cmOK, bfNormal));
        dialog->insert(new TButton(TRect(23, 6, 37, 8), "~V~issza", cmCancel, bfNormal));
        // Static texts cannot take the focus, so once all is inserted this puts it on the confirm
        // button.
        dialog->selectNext(false);
    });
}

}  // namespace

TDialog* sendDateDialog(const DateSnapshot& snapshot) {
    return transferDialog("Dátum letöltése", "~L~etölt", [&](TDialog* dialog) {
        dialog->insert(new TStaticText(TRect(12, 2, 35, 3), "Aktuális dátum:"));
        dialog->insert(new TStaticText(TRect(5, 4, 15, 5), snapshot.dateText));
        // The remainder keeps the index within 0 to 6 whatever the weekday holds: 7 gives 0, 8
        // gives 1.
        dialog->insert(new TStaticText(TRect(16, 4, 28, 5), dayNames[size_t(snapshot.weekday) % 7]));
        // Hour, colon and minute are three views side by side, in columns 30-31, 32 and 33-34.
        dialog->insert(new TStaticText(TRect(30, 4, 32, 5), snapshot.hourText));
        dialog->insert(new TStaticText(TRect(32, 4, 33, 5), ":"));
        dialog->insert(new TStaticText(TRect(33, 4, 35, 5), snapshot.minuteText));
    });
}

TDialog* sendProgramsDialog() {
    return transferDialog("Programok letöltése", "~L~etöltés", [](TDialog* dialog) {
        // Each line needs its own 0x03 to be centred. The literal is split after the second one
        // because a hex escape takes in every hex digit that follows: joined to the "a", it would
        // be read as 0x3A, a colon.
        dialog->insert(new TStaticText(TRect(4, 2, 36, 4),
                                       "\x03Programok letöltése\n\x03"
                                       "a mikrogépbe"));
    });
}

TDialog* readProgramsDialog() {
    return transferDialog("Programok beolvasása", "~B~eolvas", [](TDialog* dialog) {
        // Split for the same reason as in sendProgramsDialog().
        dialog->insert(new TStaticText(TRect(4, 2, 36, 4),
                                       "\x03Programok beolvasása\n\x03"
                                       "a mikrogépböl"));
    });
}
