#pragma once
// Runs the program's dialogs on the desktop and its message boxes in front of everything.
#include "conventions/dialog_host.h"

class DesktopDialogHost : public DialogHost {
public:
    uint16_t executeDialog(TDialog* dialog, void* data) override;
    uint16_t execView(TDialog* dialog) override;
    void messageBox(std::string_view text, uint16_t options) override;
};
