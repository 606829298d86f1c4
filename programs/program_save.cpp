#include "programs/program_save.h"

#include <pthread.h>
#include <csignal>

#include "programs/file_replace.h"
#include "programs/program_file.h"

namespace {

// Holds back, for its lifetime, every signal that can come from outside. The program's own faults
// still end it at once, and the signals a write itself raises are left to give their errors.
class HeldSignals {
public:
    HeldSignals() {
        sigset_t held;
        sigfillset(&held);
        for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT, SIGPIPE, SIGXFSZ}) sigdelset(&held, s);
        pthread_sigmask(SIG_BLOCK, &held, &before_);
    }
    ~HeldSignals() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;

private:
    sigset_t before_;
};

}  // namespace

bool saveProgramTable(const ProgramTable& table, const std::string& path, SaveMode mode) {
    const std::string contents = formatProgramFile(table);
    HeldSignals held;
    return mode == SaveMode::replace ? replaceFileContents(path, contents) : createFileContents(path, contents);
}

bool saveEditedTable(EditedTable& table, const std::string& path) {
    HeldSignals held;
    if (!saveProgramTable(table.programs, path)) return false;
    table.programsModified = false;
    return true;
}
