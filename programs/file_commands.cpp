/*
 * Loads and saves the session's programs by way of a FileChooser, which hands over just a name.
 * Without a name both flows end silently, and other failures show a message box. The modified mark
 * is cleared only after the read or the replacement has succeeded.
 */
#include "file_commands.h"

#include "file_replace.h"
#include "program_file.h"

namespace {

constexpr uint16_t errorBox = 0x401;  // error kind with an OK button

}  // namespace

bool loadProgramFile(ProgramSession& session, DialogHost& host, FileChooser& files) {
    std::optional<std::string> name = files.chooseFile(loadDialogTitle);
    if (!name) return false;
    switch (readProgramFile(*name, session.programs)) {
    case ProgramFileRead::loaded:
        session.programsModified = false;
        return true;
    case ProgramFileRead::notProgramFile:
        host.messageBox("\003Nem megfelelö file !", errorBox);
        return false;
    case ProgramFileRead::openFailed:
    case ProgramFileRead::readFailed:
        break;
    }
    host.messageBox("\003Betöltés hiba!", errorBox);
    return false;
}

SaveOutcome saveProgramFile(ProgramSession& session, DialogHost& host, FileChooser& files) {
    std::optional<std::string> name = files.chooseFile(saveDialogTitle);
    if (!name) return SaveOutcome::cancelled;
    // The whole table is formatted in memory before the file is touched. On failure the early
    // return keeps programsModified as it was.
    if (!replaceFileContents(*name, formatProgramFile(session.programs))) {
        host.messageBox("\003Mentés hiba !", errorBox);
        return SaveOutcome::failed;
    }
    session.programsModified = false;
    return SaveOutcome::saved;
}
