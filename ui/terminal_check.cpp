#include "ui/terminal.h"

#include <curses.h>
#include <unistd.h>

#include <cstdlib>

// Last: its capability macros (lines, buttons, ...) would rename the views' members.
#include <term.h>

// Only the description is read here: nothing is written to the terminal.
TerminalUnfit TCursesTerminal::unfitTerminal() {
    const char* term = std::getenv("TERM");
    if (!term || !*term) return TerminalUnfit::unset;
    int error = 0;
    if (setupterm(term, STDOUT_FILENO, &error) != OK) return TerminalUnfit::unknown;
    const char* cup = tigetstr("cup");
    // A hard-copy or generic description has no screen to draw on, whatever else it says.
    bool addressable = cup && cup != (char*)-1 && *cup && tigetflag("hc") <= 0 && tigetflag("gn") <= 0;
    del_curterm(cur_term);
    return addressable ? TerminalUnfit::none : TerminalUnfit::noCursorAddressing;
}
