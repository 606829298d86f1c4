#pragma once
// The help command and the About box.
#include <cstdint>
#include <string>
#include <string_view>

#include "app/help_path.h"
#include "conventions/dialog_host.h"
#include "ui/tv.h"

// 1 while showHelp runs, so that a help command inside the help window is ignored.
extern int16_t helpInUse;

// Opens the help file (by default the one helpFilePath finds) in the help window on help
// context 0, run modally on the application. When the file cannot be opened, shows the error
// message through `host` instead and leaves the event alone; otherwise clears it.
void showHelp(TEvent& event, DialogHost& host, const std::string& fileName = helpFilePath(runningExecutable()));

// The About box, built but not run; its first line is `makerMark`.
TDialog* aboutDialog(std::string_view makerMark);
// Runs the About box on the desktop and destroys it.
void showAbout(std::string_view makerMark);
