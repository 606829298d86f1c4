#pragma once
// Loading and saving the whole table through the file dialog.
#include <optional>
#include <string>
#include <string_view>

#include "dialog_host.h"
#include "program_session.h"

// The file dialog for "*.dat" names, behind an interface so that the flows can be scripted.
class FileChooser {
public:
    virtual ~FileChooser() = default;
    // The full path chosen in a dialog titled `title`, or nothing when the user cancelled or
    // the dialog could not be made. The dialog is gone when this returns.
    virtual std::optional<std::string> chooseFile(std::string_view title) = 0;
};

inline constexpr std::string_view loadDialogTitle = "File betöltés";
inline constexpr std::string_view saveDialogTitle = "File mentés";

// True when the table was replaced from a file (the table is then shown by the caller).
bool loadProgramFile(ProgramSession& session, DialogHost& host, FileChooser& files);

enum class SaveOutcome { saved, cancelled, failed };
SaveOutcome saveProgramFile(ProgramSession& session, DialogHost& host, FileChooser& files);
