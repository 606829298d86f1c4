#include "ui/message_box.h"

#include "ui/button.h"
#include "ui/program.h"
#include "ui/static_text.h"
#include "ui/window.h"

namespace {
constexpr TPoint boxSize{40, 9};
constexpr TRect textRect{3, 2, 38, 6};
// Buttons stand in one row, centred, with a gap between them.
constexpr TPoint buttonSize{10, 2};
constexpr int buttonRow = 6, buttonGap = 2;
// The desktop at 80 x 25, for a box made before there is one.
constexpr TPoint standardDesktop{80, 23};

// The kind is the low two bits of the options; each button has its own bit from mfYesButton on.
constexpr ushort kindMask = 0x0003;
constexpr const char* titles[] = {"Warning", "Error", "Information", "Confirm"};
constexpr ushort buttonBits[] = {mfYesButton, mfNoButton, mfOKButton, mfCancelButton};
constexpr const char* buttonTitles[] = {"~Y~es", "~N~o", "O~K~", "Cancel"};
constexpr ushort commands[] = {cmYes, cmNo, cmOK, cmCancel};

// Placed by the desktop's size within the whole screen; placed so again when the screen's size
// changes, unless it was dragged away.
TPoint boxOrigin() {
    TPoint desk = TProgram::deskTop ? TProgram::deskTop->size : standardDesktop;
    return {(desk.x - boxSize.x) / 2, (desk.y - boxSize.y) / 2};
}

class TMessageBox : public TDialog {
public:
    using TDialog::TDialog;
    void ownerResized(TPoint oldOwnerSize) override {
        if (origin == placed) origin = placed = boxOrigin();
        TDialog::ownerResized(oldOwnerSize);
    }
    TPoint placed;
};
}  // namespace

TDialog* messageBoxDialog(std::string_view text, ushort options) {
    auto* d = new TMessageBox(TRect({0, 0}, boxSize), titles[options & kindMask]);
    d->insert(new TStaticText(textRect, text));
    std::vector<int> chosen;
    for (int i = 0; i < 4; ++i)
        if (options & buttonBits[i]) chosen.push_back(i);
    int n = int(chosen.size());
    int x = (boxSize.x - (n * buttonSize.x + (n - 1) * buttonGap)) / 2;
    for (int i : chosen) {
        d->insert(new TButton(TRect(x, buttonRow, x + buttonSize.x, buttonRow + buttonSize.y), buttonTitles[i],
                              commands[i], bfNormal));
        x += buttonSize.x + buttonGap;
    }
    d->selectNext(false);
    d->origin = d->placed = boxOrigin();
    return d;
}

ushort messageBox(std::string_view text, ushort options) {
    TDialog* d = messageBoxDialog(text, options);
    ushort result = TProgram::application ? TProgram::application->execView(d) : ushort(cmCancel);
    TObject::destroy(d);
    return result;
}
