#include "programs/dialogs/dat_file_dialog.h"

#include <new>

#include "ui/file_dialog.h"
#include "ui/program.h"

TDialog* DatFileDialogs::fileDialog(std::string_view title) {
    TView* d = new (std::nothrow) TFileDialog("*.dat", title, "~F~ile név:", fdOKButton, 0);
    return static_cast<TDialog*>(TProgram::application->validView(d));
}

std::string DatFileDialogs::fileName(TDialog& dialog) { return static_cast<TFileDialog&>(dialog).getFileName(); }
