#include "device/network_connect.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <vector>

namespace {

// A name looked up by the system's resolver in a thread of its own, so the wait for it can end at
// the deadline. One that is still running then cannot be stopped: it is kept until it ends.
struct Lookup {
    std::string name, service;
    addrinfo hints{};
    gaicb request{};

    ~Lookup() {
        if (request.ar_result) freeaddrinfo(request.ar_result);
    }
};

std::vector<Lookup*>& unfinishedLookups() {
    static auto* lookups = new std::vector<Lookup*>;  // never freed: a resolver thread may still write
    return *lookups;
}

void reapFinishedLookups() {
    auto& lookups = unfinishedLookups();
    std::erase_if(lookups, [](Lookup* l) {
        if (gai_error(&l->request) == EAI_INPROGRESS) return false;
        delete l;
        return true;
    });
}

LineOpen lookupOfError(int error) {
    switch (error) {
    case 0: return LineOpen::opened;
    case EAI_SYSTEM:
    case EAI_MEMORY: return LineOpen::failed;
    default: return LineOpen::unresolved;  // no such name, no address for it, no answer in time
    }
}

bool isNumericHost(const NetworkAddress& address) {
    in6_addr buffer;
    return inet_pton(address.isIpv6() ? AF_INET6 : AF_INET, address.host.c_str(), &buffer) == 1;
}

LineOpen resolve(const NetworkAddress& address, Nanos deadline, std::unique_ptr<Lookup>& lookup,
                 const Interrupted& interrupted) {
    reapFinishedLookups();
    lookup = std::make_unique<Lookup>();
    lookup->name = address.host;
    lookup->service = std::to_string(address.port);
    lookup->hints.ai_family = AF_UNSPEC;
    lookup->hints.ai_socktype = SOCK_STREAM;
    lookup->hints.ai_flags = AI_NUMERICSERV;
    lookup->request.ar_name = lookup->name.c_str();
    lookup->request.ar_service = lookup->service.c_str();
    lookup->request.ar_request = &lookup->hints;
    // An address needs no resolver; the thread is only for names.
    if (isNumericHost(address)) {
        lookup->hints.ai_flags |= AI_NUMERICHOST;
        return lookupOfError(
            getaddrinfo(lookup->name.c_str(), lookup->service.c_str(), &lookup->hints, &lookup->request.ar_result));
    }
    gaicb* list[] = {&lookup->request};
    if (int error = getaddrinfo_a(GAI_NOWAIT, list, 1, nullptr); error != 0) return lookupOfError(error);
    for (;;) {
        int error = gai_error(&lookup->request);
        if (error != EAI_INPROGRESS) return lookupOfError(error);
        Nanos left = deadline - monotonicNow();
        if (left <= 0) break;
        timespec wait = timespecOf(left);
        if (gai_suspend(list, 1, &wait) == EAI_INTR) tellInterrupted(interrupted);
    }
    if (gai_cancel(&lookup->request) == EAI_NOTCANCELED) unfinishedLookups().push_back(lookup.release());
    return LineOpen::unresolved;
}

LineOpen connectionOfError(int error) {
    switch (error) {
    case 0: return LineOpen::opened;
    case ECONNREFUSED: return LineOpen::refused;
    case ETIMEDOUT:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case EHOSTDOWN:
    case ENETDOWN:
    case EADDRNOTAVAIL: return LineOpen::unreachable;
    default: return LineOpen::failed;
    }
}

LineOpen connectOne(const addrinfo& a, Nanos deadline, int& fd, const Interrupted& interrupted) {
    fd = socket(a.ai_family, a.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a.ai_protocol);
    if (fd < 0) return LineOpen::failed;
    int error = 0;
    if (connect(fd, a.ai_addr, a.ai_addrlen) != 0) {
        error = errno;
        if (error == EINPROGRESS || error == EINTR) {
            short ev = waitFor(fd, POLLOUT, deadline, interrupted);
            socklen_t size = sizeof error;
            if (ev == 0) error = ETIMEDOUT;
            else if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
        }
    }
    LineOpen result = connectionOfError(error);
    if (result != LineOpen::opened) {
        close(fd);
        fd = -1;
    }
    return result;
}

// A refusal says most: the host is there, nothing listens. Silence says more than a local fault.
int rank(LineOpen result) {
    switch (result) {
    case LineOpen::refused: return 2;
    case LineOpen::unreachable: return 1;
    default: return 0;
    }
}

}  // namespace

LineOpen connectTo(const NetworkAddress& address, Nanos deadline, int unackedLimitMs, int& fd,
                   const Interrupted& interrupted) {
    fd = -1;
    std::unique_ptr<Lookup> lookup;
    LineOpen result = resolve(address, deadline, lookup, interrupted);
    if (result != LineOpen::opened) return result;
    std::vector<const addrinfo*> candidates;
    for (const addrinfo* a = lookup->request.ar_result; a; a = a->ai_next) candidates.push_back(a);
    if (candidates.empty()) return LineOpen::unresolved;
    LineOpen worst = LineOpen::failed;
    for (size_t i = 0; i < candidates.size(); ++i) {
        // Each address has its share of the time left, so one that does not answer leaves time
        // for the next.
        Nanos now = monotonicNow();
        Nanos share = std::max<Nanos>(0, (deadline - now) / Nanos(candidates.size() - i));
        result = connectOne(*candidates[i], now + share, fd, interrupted);
        if (result == LineOpen::opened) break;
        if (rank(result) >= rank(worst)) worst = result;
    }
    if (result != LineOpen::opened) return worst;
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    unsigned limit = unsigned(unackedLimitMs);
    setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &limit, sizeof limit);
    return LineOpen::opened;
}
