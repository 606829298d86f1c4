#include "device/dialogs/port_dialog.h"
#include "conventions/dialogs/dialog_builder.h"
#include "device/com_name.h"
#include "ui/tv.h"

TDialog* portDialog(int n) {
    return buildDialog(TRect(24, 4, 46, n + 11), "Soros port", [&](TDialog* dialog) {
        // One item for each port there is, but no more than the four the program can use.
        static const char* const names[] = {"COM 1", "COM 2", "COM 3", "COM 4"};
        TSItem* items = nullptr;
        for (int i = std::min(n, comPortCount) - 1; i >= 0; --i) items = new TSItem(names[i], items);
        auto* ports = new TRadioButtons(TRect(5, 3, 17, n + 3), items);
        dialog->insert(ports);
        dialog->insert(new TLabel(TRect(4, 2, 13, 3), "Portok:", ports));
        dialog->insert(new TButton(TRect(4, n + 4, 18, n + 6), "O~K~", cmOK, bfDefault));
        dialog->selectNext(false);
    });
}
