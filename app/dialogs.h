#pragma once
// How every dialog of the program is styled and run, and the kinds of its messages.
#include <initializer_list>

#include "dialog_host.h"
#include "tv.h"

// Message kinds: each with one "O~K~" button.
inline constexpr uint16_t messageWarning = 0x400, messageError = 0x401, messageConfirmation = 0x403;

// Not movable, no close icon, centred on the desktop.
void styleDialog(TDialog* dialog);
// A new dialog with that styling; null when it could not be made.
TDialog* styledDialog(const TRect& bounds, const char* title);
// The item chain of a cluster, in the order shown.
TSItem* itemList(std::initializer_list<const char*> texts);

// Runs dialogs on the desktop and message boxes in front of everything.
class DesktopDialogHost : public DialogHost {
public:
    uint16_t executeDialog(TDialog* dialog, void* data) override;
    uint16_t execView(TDialog* dialog) override;
    void messageBox(std::string_view text, uint16_t options) override;
};
