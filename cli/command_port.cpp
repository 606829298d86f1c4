#include "cli/command_port.h"

#include <atomic>
#include <csignal>
#include <utility>

namespace {

constexpr int releasingSignals[] = {SIGTERM, SIGINT, SIGHUP};

std::atomic<PortLine*> held{nullptr};
struct sigaction before[3];

void onSignal(int sig) {
    if (PortLine* line = held.exchange(nullptr)) line->releaseLineForSignal();
    // Ends the command as the signal would have: it comes again as soon as this handler returns.
    std::signal(sig, SIG_DFL);
    raise(sig);
}

}  // namespace

CommandPort::CommandPort(HostPaths host) : line_(std::move(host)) {
    held = &line_;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (int s : releasingSignals) sigaddset(&action.sa_mask, s);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < 3; ++i) sigaction(releasingSignals[i], &action, &before[i]);
}

CommandPort::~CommandPort() {
    // A signal while the line waits for the unit's rest still gives it back.
    line_.releaseLine();
    held = nullptr;
    for (size_t i = 0; i < 3; ++i) sigaction(releasingSignals[i], &before[i], nullptr);
}
