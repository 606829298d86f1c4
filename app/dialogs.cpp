/*
 * Makes centred, fixed dialogs and runs them on the desktop. executeDialog fills a dialog from the
 * caller's data, reads it back unless cancelled and then destroys it, whereas execView leaves the
 * dialog to its caller.
 */
#include "dialogs.h"

#include <iterator>
#include <new>

void styleDialog(TDialog* dialog) {
    if (!dialog) return;
    dialog->flags &= uchar(~(wfMove | wfClose));
    dialog->options |= ofCentered;
}

TDialog* styledDialog(const TRect& bounds, const char* title) {
    TDialog* d = new (std::nothrow) TDialog(bounds, title);
    styleDialog(d);
    return d;
}

TSItem* itemList(std::initializer_list<const char*> texts) {
    TSItem* first = nullptr;
    // Goes from back to front because each new item is linked ahead of the chain so far: for {a,
    // b}, b is made first and a then points to it. An empty list gives null.
    for (auto it = std::rbegin(texts); it != std::rend(texts); ++it) first = new TSItem(*it, first);
    return first;
}

uint16_t DesktopDialogHost::executeDialog(TDialog* dialog, void* data) {
    TView* valid = TProgram::application->validView(dialog);
    if (!valid) return cmCancel;
    if (data) dialog->setData(data);
    ushort result = TProgram::deskTop->execView(dialog);
    if (result != cmCancel && data) dialog->getData(data);
    TObject::destroy(dialog);
    return result;
}

uint16_t DesktopDialogHost::execView(TDialog* dialog) {
    if (!dialog) return cmCancel;
    return TProgram::deskTop->execView(dialog);
}

void DesktopDialogHost::messageBox(std::string_view text, uint16_t options) { ::messageBox(text, options); }
