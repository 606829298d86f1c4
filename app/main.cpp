// zevlon7: programs a three-relay time switch on a serial line.
#include <unistd.h>
#include <clocale>
#include <csignal>

#include "app/desktop_dialog_host.h"
#include "app/timer_app.h"
#include "cli/command_line.h"

namespace {
AppState state;

void onSignal(int sig) {
    state.line.releaseLineForSignal();
    TCursesTerminal::restoreForSignal();
    std::signal(sig, SIG_DFL);
    raise(sig);
}
}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) return runCommandLine(argc, argv);
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return refuseWithoutTerminal();
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) std::signal(sig, onSignal);
    // Past a file-size limit a write should fail and be reported, not end the program with the edits.
    std::signal(SIGXFSZ, SIG_IGN);
    state.ports = machinePortSession();
    static DesktopDialogHost host;
    {
        TCursesTerminal terminal;
        TTimerApp app(terminal, state, host);
        app.run();
        app.shutDown();
    }
    return 0;
}
