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
// Started under nohup: a hang-up from outside changes nothing.
bool hangUpsIgnored = false;
std::terminate_handler runtimeTerminate = nullptr;

// Signals that end a process, sent from outside it; the real-time ones join them.
constexpr int outsideSignals[] = {SIGTERM,   SIGHUP,  SIGINT,  SIGQUIT, SIGUSR1, SIGUSR2,  SIGALRM,
                                  SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,   SIGPWR,  SIGSTKFLT};
// Those of the program's own faults.
constexpr int faultSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGSYS, SIGTRAP};
// What the screen needs besides: a stop and a continue, a change of size.
constexpr int screenSignals[] = {SIGTSTP, SIGCONT, SIGWINCH};

template <typename F>
void forEachOutsideSignal(F f) {
    for (int s : outsideSignals) f(s);
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) f(s);
}

bool isFault(int sig) {
    for (int s : faultSignals)
        if (s == sig) return true;
    return false;
}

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

// Says where the rescue copy went, once everything is given back.
void tellRescue(RescueWritten written, const char* name) {
    switch (written) {
    case rescueWritten: say("zevlon7: a nem mentett programok kimentve: "); break;
    case rescueMaybeIncomplete: say("zevlon7: a nem mentett programok kimentve, de a másolat hiányos lehet: "); break;
    case rescueNotWritten: say("zevlon7: a nem mentett programok kimentése nem sikerült!\n"); return;
    }
    say(name);
    say("\n");
}

// Writes the rescue copy when it is wanted, gives everything back, then says where the copy went.
void endRun(bool rescue) {
    char name[rescueNameSize];
    const RescueWritten written = rescue ? writeRescueCopy(guarded->table.programs, name) : rescueNotWritten;
    giveBack();
    if (rescue) tellRescue(written, name);
}

void onSignal(int sig, siginfo_t* info, void*) {
    const int savedErrno = errno;
    // Sent by a process (not by the kernel for a fault, a hang-up, a timer), and by which.
    const bool sent = info && info->si_code <= 0;
    const bool own = sent && info->si_pid == getpid();
    if (sig == SIGHUP && hangUpsIgnored && !own) {
        errno = savedErrno;
        return;
    }
    if (!ending) {
        ending = 1;
        endRun(guarded->table.programsModified && (!isFault(sig) || (sent && !own)));
    }
    // Ends the program as the signal would have: it comes again as soon as this handler returns.
    std::signal(sig, SIG_DFL);
    raise(sig);
    errno = savedErrno;
}

[[noreturn]] void onTerminate() {
    if (!ending) {
        ending = 1;
        giveBack();
    }
    // The runtime's own names the exception on standard error, now readable, and aborts.
    if (runtimeTerminate) runtimeTerminate();
    std::abort();
}

bool inheritedIgnored(int sig) {
    struct sigaction before {};
    return sigaction(sig, nullptr, &before) == 0 && !(before.sa_flags & SA_SIGINFO) && before.sa_handler == SIG_IGN;
}

}  // namespace

void quitWithRescueCopy() {
    if (ending) return;
    char name[rescueNameSize];
    const bool rescue = guarded->table.programsModified;
    const RescueWritten written = rescue ? writeRescueCopy(guarded->table.programs, name) : rescueNotWritten;
    if (rescue && written == rescueNotWritten) return;
    ending = 1;
    giveBack();
    if (rescue) tellRescue(written, name);
    _exit(0);
}

void installExitGuard(AppState& state) {
    guarded = &state;
    prepareRescuePlaces();
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);

    stack_t stack{};
    stack.ss_sp = faultStack;
    stack.ss_size = sizeof faultStack;
    sigaltstack(&stack, nullptr);

    struct sigaction action {};
    action.sa_sigaction = onSignal;
    // While one is handled, the others wait: the first one ends the program.
    sigemptyset(&action.sa_mask);
    forEachOutsideSignal([&](int s) { sigaddset(&action.sa_mask, s); });
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    hangUpsIgnored = inheritedIgnored(SIGHUP);
    forEachOutsideSignal([&](int s) {
        if ((s == SIGINT || s == SIGQUIT) && inheritedIgnored(s)) return;
        sigaction(s, &action, nullptr);
    });
    action.sa_flags = SA_SIGINFO | SA_RESTART | SA_ONSTACK;
    for (int s : faultSignals) sigaction(s, &action, nullptr);

    // A launcher's mask may hold any of them back, and a signal that waits for ever ends nothing.
    sigset_t reliedOn;
    sigemptyset(&reliedOn);
    forEachOutsideSignal([&](int s) { sigaddset(&reliedOn, s); });
    for (int s : faultSignals) sigaddset(&reliedOn, s);
    for (int s : screenSignals) sigaddset(&reliedOn, s);
    sigprocmask(SIG_UNBLOCK, &reliedOn, nullptr);

    runtimeTerminate = std::set_terminate(onTerminate);
}
