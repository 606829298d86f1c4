/*
 * Runs the load and save flows on the edited table. Both get a name through chooseFile first and
 * stop quietly without one; only failures after that are reported to the user. A load marks the
 * table unmodified only once the file has been read.
 */
#include "programs/dialogs/file_commands.h"

#include <optional>

#include "programs/program_file.h"
#include "programs/program_save.h"
#include "ui/tv.h"

namespace {

// Runs the file dialog and gives the chosen name; the dialog is gone on every path.
std::optional<std::string> chooseFile(DialogHost& host, FileDialogFactory& files, std::string_view title) {
    TDialog* dialog = files.fileDialog(title);
    if (!dialog) return std::nullopt;
    std::optional<std::string> name;
    // Tested against cmCancel because the OK button of a TFileDialog ends it with cmFileOpen, not
    // cmOK. The name has to be read before the dialog is destroyed.
    if (host.execView(dialog) != cmCancel) name = files.fileName(*dialog);
    TObject::destroy(dialog);
    return name;
}

}  // namespace

bool loadProgramFile(EditedTable& table, DialogHost& host, FileDialogFactory& files) {
    std::optional<std::string> name = chooseFile(host, files, loadDialogTitle);
    if (!name) return false;
    switch (readProgramFile(*name, table.programs)) {
    case ProgramFileRead::loaded: table.programsModified = false; return true;
    case ProgramFileRead::notProgramFile: host.report(messageError, notProgramFileText); return false;
    // Both failures leave the switch and share the message below it.
    case ProgramFileRead::openFailed:
    case ProgramFileRead::readFailed: break;
    }
    host.report(messageError, loadFailedText);
    return false;
}

SaveOutcome saveProgramFile(EditedTable& table, DialogHost& host, FileDialogFactory& files) {
    std::optional<std::string> name = chooseFile(host, files, saveDialogTitle);
    if (!name) return SaveOutcome::cancelled;
    if (saveEditedTable(table, *name)) return SaveOutcome::saved;
    host.report(messageError, saveFailedText);
    return SaveOutcome::failed;
}
