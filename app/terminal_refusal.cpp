/*
 * Tells the user on standard error why the screen cannot start and returns the usage status; for a
 * fit terminal it prints nothing and returns exitDone.
 */
#include "app/terminal_refusal.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "cli/exit_status.h"

int refuseTerminal(TerminalUnfit why) {
    // The name as given when it is plain; anything else stays out of the message.
    const char* given = std::getenv("TERM");
    std::string term = given ? given : "";
    // TERM comes from outside and could hold control characters, so only a short name of letters,
    // digits and + - . _ is repeated: xterm-256color is shown, while an empty name or one of 65
    // characters leaves the message without it.
    bool plain = !term.empty() && term.size() <= 64 &&
                 term.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-._") ==
                     std::string::npos;
    std::string shown = plain ? " (TERM=" + term + ")" : "";
    switch (why) {
    case TerminalUnfit::none: return exitDone;
    case TerminalUnfit::unset: std::fputs("zevlon7: nincs megadva a terminál típusa (TERM)\n", stderr); break;
    case TerminalUnfit::unknown: std::fprintf(stderr, "zevlon7: ismeretlen terminál típus%s\n", shown.c_str()); break;
    case TerminalUnfit::noCursorAddressing:
        std::fprintf(stderr, "zevlon7: ezen a terminálon%s nem mozgatható a kurzor\n", shown.c_str());
        break;
    }
    std::fputs("A képernyös programhoz teljes képernyös terminál kell (a parancsok: zevlon7 --help)\n", stderr);
    return exitUsage;
}
