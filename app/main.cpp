// zevlon7: programs a three-relay time switch on a serial line.
#include <clocale>

#include "app/desktop_dialog_host.h"
#include "app/exit_guard.h"
#include "app/terminal_refusal.h"
#include "app/timer_app.h"
#include "cli/command_line.h"
#include "text/locale_codec.h"
#include "text/standard_streams.h"

namespace {
// Lives outside main's blocks because the exit guard keeps a pointer to it and the application a
// reference.
AppState state;
}  // namespace

int main(int argc, char** argv) {
    openClosedStandardStreams();
    if (argc > 1) return runCommandLine(argc, argv);
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return refuseWithoutTerminal();
    useEnvironmentLocale();
    // Has to follow the environment's locale, which could otherwise replace it; numbers then keep
    // the point as decimal sign.
    std::setlocale(LC_NUMERIC, "C");
    if (TerminalUnfit unfit = TCursesTerminal::unfitTerminal(); unfit != TerminalUnfit::none)
        return refuseTerminal(unfit);
    installExitGuard(state);
    state.port = machinePortSetting();
    static DesktopDialogHost host;
    {
        // Locals go in reverse order, so the application is destroyed while its terminal still
        // exists.
        TCursesTerminal terminal;
        TTimerApp app(terminal, state, host, quitWithRescueCopy);
        app.start();
        app.run();
        app.shutDown();
    }
    return 0;
}
