/*
 * Builds the "*.dat" file dialog for the load and save flows and reads the chosen path back.
 */
#include "programs/dialogs/dat_file_dialog.h"

#include "conventions/dialogs/dialog_builder.h"
#include "ui/file_dialog.h"
#include "ui/program.h"

TDialog* DatFileDialogs::fileDialog(std::string_view title) {
    TFileDialog* d = buildView<TFileDialog>(
        [&](TFileDialog*& made) { made = new TFileDialog("*.dat", title, "~F~ile név:", fdOKButton, 0); });
    return static_cast<TDialog*>(TProgram::application->validView(d));
}

// The unchecked downcast holds only for dialogs that fileDialog made.
std::string DatFileDialogs::fileName(TDialog& dialog) { return static_cast<TFileDialog&>(dialog).getFileName(); }
