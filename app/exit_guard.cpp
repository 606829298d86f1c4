#include "app/exit_guard.h"

#include <unistd.h>
#include <csignal>
#include <cstring>
#include <exception>

#include "programs/rescue_copy.h"
#include "ui/terminal.h"

namespace {

AppState* guarded = nullptr;
volatile sig_atomic_t ending = 0;
std::terminate_handler runtimeTerminate = nullptr;

// Signals from outside that end a process, and those of the program's own faults.
constexpr int stopSignals[] = {SIGTERM, SIGHUP,    SIGINT,  SIGQUIT, SIGUSR1, SIGUSR2,
                               SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,   SIGPWR};
constexpr int faultSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGSYS, SIGTRAP};

// Room for the handlers of a fault that has used up the stack.
alignas(16) char faultStack[64 * 1024];

void say(const char* text) {
    for (size_t left = std::strlen(text); left > 0;) {
        ssize_t n = write(STDERR_FILENO, text, left);
        if (n <= 0) return;
        text += n;
        left -= size_t(n);
    }
}

void giveBack() {
    guarded->line.releaseLineForSignal();
    TCursesTerminal::restoreForSignal();
}

enum class Rescue { none, written, failed };

// The table's rescue copy, when it has unsaved changes; `name` the file it went to.
Rescue rescueTable(char (&name)[rescueNameSize]) {
    if (!guarded->programs.programsModified) return Rescue::none;
    return writeRescueCopy(guarded->programs.programs, name) ? Rescue::written : Rescue::failed;
}

// Standard error says where the copy went, once the terminal is given back.
void tellRescue(Rescue rescue, const char* name) {
    if (rescue == Rescue::written) {
        char dir[4096];
        say("zevlon7: a nem mentett programok kimentve: ");
        if (getcwd(dir, sizeof dir)) {
            say(dir);
            say("/");
        }
        say(name);
        say("\n");
    } else if (rescue == Rescue::failed) {
        say("zevlon7: a nem mentett programok kimentése nem sikerült!\n");
    }
}

void onSignal(int sig) {
    const int savedErrno = errno;
    if (!ending) {
        ending = 1;
        char name[rescueNameSize];
        const Rescue rescue = sig == SIGHUP || sig == SIGTERM ? rescueTable(name) : Rescue::none;
        giveBack();
        tellRescue(rescue, name);
    }
    // Ends the program as the signal would have: it comes again as soon as this handler returns.
    std::signal(sig, SIG_DFL);
    raise(sig);
    errno = savedErrno;
}

}  // namespace

void quitWithRescueCopy() {
    if (ending) return;
    char name[rescueNameSize];
    const Rescue rescue = rescueTable(name);
    if (rescue == Rescue::failed) return;
    ending = 1;
    giveBack();
    tellRescue(rescue, name);
    _exit(0);
}

namespace {

[[noreturn]] void onTerminate() {
    if (!ending) {
        ending = 1;
        giveBack();
    }
    // The runtime's own names the exception on standard error, now readable, and aborts.
    if (runtimeTerminate) runtimeTerminate();
    std::abort();
}

}  // namespace

void installExitGuard(AppState& state) {
    guarded = &state;
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);

    stack_t stack{};
    stack.ss_sp = faultStack;
    stack.ss_size = sizeof faultStack;
    sigaltstack(&stack, nullptr);

    struct sigaction action {};
    action.sa_handler = onSignal;
    // While one is handled, the others wait: the first one ends the program.
    sigemptyset(&action.sa_mask);
    for (int s : stopSignals) sigaddset(&action.sa_mask, s);
    action.sa_flags = SA_RESTART;
    for (int s : stopSignals) sigaction(s, &action, nullptr);
    action.sa_flags = SA_RESTART | SA_ONSTACK;
    for (int s : faultSignals) sigaction(s, &action, nullptr);

    runtimeTerminate = std::set_terminate(onTerminate);
}
