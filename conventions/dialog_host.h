#pragma once
// The one seam through which the program's flows run dialogs and show messages.
// The application runs them on the desktop; tests script them.
#include <cstdint>
#include <string_view>

#include "conventions/report.h"

class TDialog;

class DialogHost : public Reporter {
public:
    // Runs `dialog` modally with `data` as its data block and destroys it.
    // A null dialog gives cmCancel; cmCancel never writes the block back.
    virtual uint16_t executeDialog(TDialog* dialog, void* data) = 0;

    // Runs `dialog` modally without a data block and without destroying it
    // (for dialogs whose values are read afterwards, such as the file dialog); a null one gives cmCancel.
    virtual uint16_t execView(TDialog* dialog) = 0;

    // Shows a message box; `text` is UTF-8 with 0x03 centring and 0x0A breaks.
    virtual void messageBox(std::string_view text, uint16_t options) = 0;

    void report(MessageKind kind, std::string_view text) override { messageBox(text, kind); }
};
