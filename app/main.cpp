// zevlon7: programs a three-relay time switch on a serial line.
#include <clocale>

#include "app/desktop_dialog_host.h"
#include "app/exit_guard.h"
#include "app/timer_app.h"

namespace {
AppState state;
}  // namespace

int main() {
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");
    installExitGuard(state);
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
