#pragma once
// Loading and saving the whole table through the file dialog.
#include <string>
#include <string_view>

#include "conventions/dialog_host.h"
#include "programs/edited_table.h"

class TDialog;

// What the flows need of the file dialog for "*.dat" names.
class FileDialogFactory {
public:
    virtual ~FileDialogFactory() = default;
    // A validated file dialog titled `title`, with the name label "~F~ile név:" and an OK button,
    // not yet run; null when it could not be made.
    virtual TDialog* fileDialog(std::string_view title) = 0;
    // The full path of the name chosen in a dialog made here.
    virtual std::string fileName(TDialog& dialog) = 0;
};

inline constexpr std::string_view loadDialogTitle = "File betöltés";
inline constexpr std::string_view saveDialogTitle = "File mentés";

// True when the table was replaced from a file (the caller then shows the table).
bool loadProgramFile(EditedTable& table, DialogHost& host, FileDialogFactory& files);

enum class SaveOutcome { saved, cancelled, failed };
SaveOutcome saveProgramFile(EditedTable& table, DialogHost& host, FileDialogFactory& files);
