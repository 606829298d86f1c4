/*
 * Builds the program editor dialog and the pulse-length dialog without running them. Values travel
 * only through the data block that the caller hands to executeDialog, so the dialogs read nothing
 * but currentProgram for their title. Turbo Vision moves that block control by control in
 * insertion order, which ties the order of the insert calls to the layout of EditorData and
 * PulseData. Static texts, labels and buttons take no bytes in it and may stand anywhere.
 */
#include <cstdio>
#include <initializer_list>

#include "conventions/dialogs/dialog_builder.h"
#include "programs/dialogs/program_editor.h"
#include "ui/tv.h"

namespace {

// The index counts from 0 and the title from 1: currentProgram 0 gives " 1.Program", with the
// number padded to two places.
std::string programTitle(const ProgramDialogData& dialogs) {
    char title[16];
    std::snprintf(title, sizeof title, "% 2d.Program", dialogs.currentProgram + 1);
    return title;
}

// Inserts the control before its label and returns it, so that a caller can link a further label
// to it. The label keeps a pointer to the control, so both belong in the same dialog, which then
// owns them.
template <typename Control>
Control* labelled(TDialog* d, Control* control, const TRect& labelBounds, const char* label) {
    d->insert(control);
    d->insert(new TLabel(labelBounds, label, control));
    return control;
}

}  // namespace

TDialog* programEditorDialog(const ProgramDialogData& dialogs) {
    return buildDialog(TRect(0, 2, 80, 21), "Aktuális program beállítás", [&](TDialog* d) {
        d->insert(new TStaticText(TRect(33, 2, 56, 3), programTitle(dialogs)));
        d->insert(new TStaticText(TRect(5, 4, 60, 5), "Bekapcsolási        Kikapcsolási"));
        d->insert(new TButton(TRect(62, 14, 76, 16), "O~K~", cmOK, bfNormal));
        d->insert(new TButton(TRect(62, 16, 76, 18), "~V~issza", cmCancel, bfNormal));
        // The limit of 3 counts the terminator: two characters can be typed, and each input line
        // fills one char[3] of EditorData.
        labelled(d, new TInputLine(TRect(5, 6, 10, 7), 3), TRect(4, 5, 9, 6), "ó~r~a:");
        labelled(d, new TInputLine(TRect(11, 6, 16, 7), 3), TRect(10, 5, 17, 6), "P~e~rc:");
        labelled(d, new TInputLine(TRect(25, 6, 30, 7), 3), TRect(24, 5, 30, 6), "ór~a~:");
        labelled(d, new TInputLine(TRect(31, 6, 36, 7), 3), TRect(30, 5, 36, 6), "Per~c~:");
        // A radio column transfers the index of its marked item as one 16-bit word, here 0 for the
        // first day to 7 for "Mindig". Reordering the items would change the meaning of stored
        // programs.
        labelled(
            d,
            new TRadioButtons(TRect(5, 9, 22, 17), itemList({"Hétfö     ", "Kedd      ", "Szerda    ", "Csütörtök ",
                                                             "Péntek    ", "Szombat   ", "Vasárnap  ", "Mindig   "})),
            TRect(4, 8, 17, 9), "~N~ap:");
        labelled(
            d,
            new TRadioButtons(TRect(25, 9, 42, 17), itemList({"Hétfö     ", "Kedd      ", "Szerda    ", "Csütörtök ",
                                                              "Péntek    ", "Szombat   ", "Vasárnap  ", "Mindig    "})),
            TRect(24, 8, 37, 9), "Na~p~:");
        labelled(d, new TRadioButtons(TRect(45, 5, 60, 9), itemList({"Nincs", "Napi ", "Heti ", "Mindig "})),
                 TRect(44, 4, 60, 5), "I~s~métlés tipusa:");
        // The word is again the index, so "1-szer" is stored as 0 and "7-szer" as 6.
        labelled(d,
                 new TRadioButtons(TRect(45, 10, 60, 17),
                                   itemList({"1-szer", "2-szer", "3-szor", "4-szer", "5-ször", "6-szor", "7-szer"})),
                 TRect(44, 9, 60, 10), "Is~m~étlés száma:");
        // Check boxes transfer a bit mask, the first item in bit 0: relays 1 and 3 together give
        // 5.
        labelled(d, new TCheckBoxes(TRect(63, 5, 77, 8), itemList({"Relé 1", "Relé 2", "Relé 3"})), TRect(62, 4, 75, 5),
                 "Re~l~é:");
        // Steps backwards from the control inserted last, which wraps round to the first
        // selectable one inserted, the OK button.
        d->selectNext(false);
    });
}

TDialog* pulseDialog(const ProgramDialogData& dialogs) {
    return buildDialog(TRect(20, 10, 60, 19), "Idözítés beállítás", [&](TDialog* d) {
        d->insert(new TStaticText(TRect(14, 2, 26, 3), programTitle(dialogs)));
        d->insert(new TButton(TRect(15, 6, 25, 8), "O~K~", cmOK, bfNormal));
        auto* seconds = labelled(d, new TInputLine(TRect(21, 4, 26, 5), 3), TRect(10, 4, 20, 5), "~I~dözítés:");
        d->insert(new TLabel(TRect(26, 4, 30, 5), "mp", seconds));
        d->selectNext(false);
    });
}
