#include "ui/message_box.h"

#include "ui/button.h"
#include "ui/program.h"
#include "ui/static_text.h"
#include "ui/window.h"

TDialog* messageBoxDialog(std::string_view text, ushort options) {
    static const char* const titles[] = {"Warning", "Error", "Information", "Confirm"};
    static const char* const buttonTitles[] = {"~Y~es", "~N~o", "O~K~", "Cancel"};
    static const ushort commands[] = {cmYes, cmNo, cmOK, cmCancel};
    auto* d = new TDialog(TRect(0, 0, 40, 9), titles[options & 3]);
    d->insert(new TStaticText(TRect(3, 2, 38, 6), text));
    std::vector<int> chosen;
    for (int i = 0; i < 4; ++i)
        if (options & (0x0100 << i)) chosen.push_back(i);
    int n = int(chosen.size());
    int x = (40 - (n * 10 + (n - 1) * 2)) / 2;
    for (int i : chosen) {
        d->insert(new TButton(TRect(x, 6, x + 10, 8), buttonTitles[i], commands[i], bfNormal));
        x += 12;
    }
    d->selectNext(false);
    TPoint desk = TProgram::deskTop ? TProgram::deskTop->size : TPoint{80, 23};
    d->origin = {(desk.x - 40) / 2, (desk.y - 9) / 2};
    return d;
}

ushort messageBox(std::string_view text, ushort options) {
    TDialog* d = messageBoxDialog(text, options);
    ushort result = TProgram::application ? TProgram::application->execView(d) : ushort(cmCancel);
    TObject::destroy(d);
    return result;
}
