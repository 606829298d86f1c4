#include "device/dialogs/transfer_dialogs.h"
#include "conventions/dialogs/dialog_builder.h"
#include "ui/tv.h"

namespace {

// The two buttons every transfer dialog ends with; neither is the default, the focused one acts.
TDialog* withButtons(TDialog* dialog, const char* confirm) {
    dialog->insert(new TButton(TRect(2, 6, 16, 8), confirm, cmOK, bfNormal));
    dialog->insert(new TButton(TRect(23, 6, 37, 8), "~V~issza", cmCancel, bfNormal));
    dialog->selectNext(false);
    return dialog;
}

TDialog* newDialog(const char* title) {
    auto* dialog = new TDialog(TRect(20, 5, 60, 14), title);
    styleDialog(dialog);
    return dialog;
}

}  // namespace

TDialog* sendDateDialog(const DateSnapshot& snapshot) {
    TDialog* dialog = newDialog("Dátum letöltése");
    dialog->insert(new TStaticText(TRect(12, 2, 35, 3), "Aktuális dátum:"));
    dialog->insert(new TStaticText(TRect(5, 4, 15, 5), snapshot.dateText));
    dialog->insert(new TStaticText(TRect(16, 4, 28, 5), dayNames[size_t(snapshot.weekday) % 7]));
    dialog->insert(new TStaticText(TRect(30, 4, 32, 5), snapshot.hourText));
    dialog->insert(new TStaticText(TRect(32, 4, 33, 5), ":"));
    dialog->insert(new TStaticText(TRect(33, 4, 35, 5), snapshot.minuteText));
    return withButtons(dialog, "~L~etölt");
}

TDialog* sendProgramsDialog() {
    TDialog* dialog = newDialog("Programok letöltése");
    dialog->insert(new TStaticText(TRect(4, 2, 36, 4),
                                   "\x03Programok letöltése\n\x03"
                                   "a mikrogépbe"));
    return withButtons(dialog, "~L~etöltés");
}

TDialog* readProgramsDialog() {
    TDialog* dialog = newDialog("Programok beolvasása");
    dialog->insert(new TStaticText(TRect(4, 2, 36, 4),
                                   "\x03Programok beolvasása\n\x03"
                                   "a mikrogépböl"));
    return withButtons(dialog, "~B~eolvas");
}
