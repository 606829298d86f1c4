#pragma once
// How the command line tells the user: one line on standard error for each message, the program's
// own texts first, then what they concern and why.
#include <string>
#include <string_view>

// A message box's text (lines centred with 0x03, broken with 0x0A) as one line.
std::string oneLine(std::string_view text);

// "zevlon7: TEXT (ABOUT)" on standard error; `about` names the file or the device and the cause,
// shown safely.
void printMessage(std::string_view text, std::string_view about);

// `text` as it may go to a terminal: control characters and bytes that are not UTF-8 written as
// \n, \t, \r or \xHH, so that a name from outside can neither break the line nor reach the
// terminal as a command.
std::string shownSafely(std::string_view text);

// `text` on standard output, flushed; 0 when it was written, else exitFile after
// "A kimenet nem írható !" with the cause.
int printOutput(std::string_view text);

// Why a program file could not be read: the file is missing, a folder, not a plain file, not
// readable; or, when it opened, that reading it failed.
std::string readCause(const std::string& path, bool opened);

// Why a file could not be written, from the error the system gave.
std::string writeCause(int err);

// Texts of the command line's own.
inline constexpr std::string_view fileExistsText = "már létezik; a --force felülírja";
inline constexpr std::string_view outputFailedText = "A kimenet nem írható !";
inline constexpr std::string_view configUnreadableText = "A ZEVLON7.CFG nem olvasható !";
inline constexpr std::string_view noPortsText = "Ezen a gépen nincs soros port.";
