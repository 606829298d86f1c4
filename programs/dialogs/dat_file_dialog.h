#pragma once
// The file dialog for program files: "*.dat", the name label, an OK button.
#include "programs/dialogs/file_commands.h"

class DatFileDialogs : public FileDialogFactory {
public:
    TDialog* fileDialog(std::string_view title) override;
    std::string fileName(TDialog& dialog) override;
};
