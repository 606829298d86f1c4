/*
 * Runs dialogs modally on the desktop. executeDialog uses up the dialog it runs: it destroys it
 * after reading its fields back. execView leaves a dialog alive, so its caller can run it again or
 * destroy it.
 */
#include "app/desktop_dialog_host.h"

#include "ui/tv.h"

uint16_t DesktopDialogHost::executeDialog(TDialog* dialog, void* data) {
    TView* valid = TProgram::application->validView(dialog);
    if (!valid) return cmCancel;
    if (data) dialog->setData(data);
    ushort result = TProgram::deskTop->execView(dialog);
    // Must come before the destroy below; after a cancel the caller's data keeps the values it
    // had.
    if (result != cmCancel && data) dialog->getData(data);
    TObject::destroy(dialog);
    return result;
}

uint16_t DesktopDialogHost::execView(TDialog* dialog) {
    if (!dialog) return cmCancel;
    return TProgram::deskTop->execView(dialog);
}

void DesktopDialogHost::messageBox(std::string_view text, uint16_t options) { ::messageBox(text, options); }
