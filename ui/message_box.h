#pragma once
// The framework's message box: 40 x 9, a title by its kind, buttons chosen by the options.
#include <string_view>

#include "ui/keys.h"

inline constexpr ushort mfWarning = 0x0000, mfError = 0x0001, mfInformation = 0x0002, mfConfirmation = 0x0003,
                        mfYesButton = 0x0100, mfNoButton = 0x0200, mfOKButton = 0x0400, mfCancelButton = 0x0800;

class TDialog;

// Builds the box without running it, placed by the desktop's size within the whole screen.
TDialog* messageBoxDialog(std::string_view text, ushort options);
// Runs the box in front of everything and returns the command that closed it.
ushort messageBox(std::string_view text, ushort options);
