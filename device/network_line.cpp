#include "device/network_line.h"

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <optional>

#include "device/network_connect.h"
#include "device/unit_protocol.h"

namespace {

constexpr size_t readChunk = 4096;
constexpr size_t outputChunk = 4096;  // more than one exchange ever sends between two waits
constexpr int drainPasses = 16;       // a server that sends without end must not hold the program
constexpr Nanos takePollStep = nanosPerMs;

constexpr Nanos unitRest = Nanos(UnitRest::restMs) * nanosPerMs;

bool rfc2217(const NetworkAddress& a) { return a.protocol == NetworkProtocol::rfc2217; }

// The name the lock files know the server's port by: "net-HOST-PORT", the colons of the port and
// of an IPv6 address as hyphens, so that both protocols to one port share it.
std::string lockName(const NetworkAddress& a) {
    std::string name = "net-" + a.host + "-" + std::to_string(a.port);
    std::replace(name.begin(), name.end(), ':', '-');
    return name;
}

}  // namespace

NetworkLine::NetworkLine(Limits limits, std::string lockDir)
    : limits_(limits), lockDir_(std::move(lockDir)), rest_([this](Nanos deadline) { return listen(deadline); }) {}

NetworkLine::~NetworkLine() { release(); }

LineOpen NetworkLine::open(const NetworkAddress& address) {
    if (addressSet_ && address == address_ && isOpen()) return lastOpen_;
    release();
    if (!(addressSet_ && address == address_)) rest_.forget();
    address_ = address;
    addressSet_ = true;
    return lastOpen_ = connect();
}

LineOpen NetworkLine::connect() {
    // A second program of this machine on the same unit would steal its replies.
    UucpLock::Take lock = lock_.takeNamed(lockDir_, lockName(address_));
    if (lock == UucpLock::Take::heldByOther) return LineOpen::busy;
    LineOpen result = establish();
    if (result != LineOpen::opened) {
        lock_.release();
        return result;
    }
    // The set-up's bytes (a greeting, a banner) are the server's, never the unit's.
    in_.clear();
    inNext_ = 0;
    // Our own lock tells that the last user of the port let it go, and without a note of an
    // exchange cut short, that it left the unit at rest. A program that ended holding it may have
    // left the unit inside one.
    rest_.taken(lock == UucpLock::Take::taken && !lock_.staleFound());
    if (lock_.staleFound()) rest_.mayBeBusyUntil(monotonicNow() + unitRest);
    if (std::optional<timespec> cut = lock_.cutShortSince()) rest_.mayBeBusyUntil(monotonicOf(*cut) + unitRest);
    return result;
}

LineOpen NetworkLine::establish() {
    telnet_ = TelnetStream{};
    out_.clear();
    outData_ = 0;
    in_.clear();
    inNext_ = 0;
    lineFreeAt_ = 0;
    sentSinceReceive_ = false;
    established_ = false;
    int fd = -1;
    // The system gives a connection up once the server leaves what was sent unacknowledged for as
    // long as an answer may take: the next exchange then connects anew.
    LineOpen result = connectTo(address_, monotonicNow() + Nanos(limits_.connectMs) * nanosPerMs,
                                limits_.receiveMs + limits_.sendMs, fd, interrupted_);
    if (result != LineOpen::opened) return result;
    fd_.store(fd);
    Nanos deadline = monotonicNow() + Nanos(limits_.negotiateMs) * nanosPerMs;
    result = rfc2217(address_) ? negotiate(deadline) : awaitGreeting(deadline);
    // DTR may be up already; a server that did not take COM-PORT-OPTION would pass the commands to the unit.
    if (result != LineOpen::opened) endConnection(result == LineOpen::notSettable);
    established_ = result == LineOpen::opened;
    return result;
}

// First the options, then, on a server that took COM-PORT-OPTION, the line's settings.
LineOpen NetworkLine::negotiate(Nanos deadline) {
    std::vector<uint8_t> wire;
    for (auto side : {TelnetStream::Side::local, TelnetStream::Side::remote}) {
        telnet_.request(side, optionBinary, wire);
        telnet_.request(side, optionSuppressGoAhead, wire);
    }
    telnet_.request(TelnetStream::Side::local, optionComPort, wire);
    if (!writeAll(wire, deadline)) return LineOpen::refused;
    using State = TelnetStream::OptionState;
    auto settled = [&](TelnetStream::Side side, uint8_t option) { return telnet_.state(side, option) != State::asked; };
    // Go-ahead is asked to be suppressed, but a server that sends it anyway does no harm: the stream
    // takes GA out of the data.
    while (!settled(TelnetStream::Side::local, optionComPort) || !settled(TelnetStream::Side::local, optionBinary) ||
           !settled(TelnetStream::Side::remote, optionBinary)) {
        switch (fill(deadline)) {
        case Fill::got: break;
        case Fill::timedOut: return LineOpen::notRfc2217;
        case Fill::closed: return LineOpen::refused;  // let in, then sent away (a port in use)
        }
    }
    if (telnet_.state(TelnetStream::Side::local, optionComPort) != State::on) return LineOpen::notRfc2217;
    if (!optionsHeld()) return LineOpen::notSettable;  // the unit's bytes would not pass unchanged

    ComPortSetup setup;
    wire.clear();
    for (const auto& request : ComPortSetup::requests()) appendSubnegotiation(wire, optionComPort, request);
    if (!writeAll(wire, deadline)) return LineOpen::refused;
    return awaitSettings(setup, deadline);
}

LineOpen NetworkLine::awaitSettings(ComPortSetup& setup, Nanos deadline) {
    setup_ = &setup;
    LineOpen result = LineOpen::opened;
    while (setup.state() == ComPortSetup::State::waiting && result == LineOpen::opened) {
        switch (fill(deadline)) {
        case Fill::got: break;
        case Fill::timedOut: result = LineOpen::notSettable; break;
        case Fill::closed: result = LineOpen::refused; break;
        }
    }
    setup_ = nullptr;
    if (result == LineOpen::opened && setup.state() == ComPortSetup::State::refused) result = LineOpen::notSettable;
    return result;
}

// A server may greet a connection, or send it away with a few words when its port is in use, as
// soon as it takes it. Either is over before the line is used, or the words would pass for the
// unit's reply.
LineOpen NetworkLine::awaitGreeting(Nanos deadline) {
    for (;;) {
        Nanos quietUntil = std::min(deadline, monotonicNow() + Nanos(limits_.greetingMs) * nanosPerMs);
        switch (fill(quietUntil)) {
        case Fill::got:
            if (monotonicNow() >= deadline) return LineOpen::opened;
            break;
        case Fill::timedOut: return LineOpen::opened;
        case Fill::closed: return LineOpen::refused;
        }
    }
}

bool NetworkLine::optionsHeld() const {
    using State = TelnetStream::OptionState;
    return !rfc2217(address_) || (telnet_.state(TelnetStream::Side::local, optionBinary) == State::on &&
                                  telnet_.state(TelnetStream::Side::remote, optionBinary) == State::on &&
                                  telnet_.state(TelnetStream::Side::local, optionComPort) == State::on);
}

NetworkLine::Fill NetworkLine::fill(Nanos deadline) {
    int fd = fd_.load();
    if (fd < 0) return Fill::closed;
    short ev = waitFor(fd, POLLIN, deadline, interrupted_);
    if (ev == 0) return Fill::timedOut;
    uint8_t buffer[readChunk];
    ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
        take(buffer, size_t(n));
        return isOpen() ? Fill::got : Fill::closed;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return Fill::got;
    return Fill::closed;  // the server ended the connection, or it was reset
}

void NetworkLine::take(const uint8_t* bytes, size_t count) {
    if (inNext_ == in_.size()) {
        in_.clear();
        inNext_ = 0;
    }
    if (!rfc2217(address_)) {
        in_.insert(in_.end(), bytes, bytes + count);
        return;
    }
    TelnetStream::Input input;
    telnet_.receive(std::span(bytes, count), input);
    in_.insert(in_.end(), input.data.begin(), input.data.end());
    for (const auto& sub : input.subnegotiations)
        if (setup_ && sub.size() > 1 && sub[0] == optionComPort) setup_->takeReply(std::span(sub).subspan(1));
    if (!input.answers.empty() && !writeAll(input.answers, monotonicNow() + Nanos(limits_.sendMs) * nanosPerMs)) return;
    // A server that takes back the binary mode or the port's control leaves the line unusable.
    if (established_ && isOpen() && !optionsHeld()) lose(LineOpen::notSettable);
}

bool NetworkLine::writeAll(const std::vector<uint8_t>& wire, Nanos deadline) {
    size_t done = 0;
    while (done < wire.size()) {
        int fd = fd_.load();
        if (fd < 0) return false;
        ssize_t n = send(fd, wire.data() + done, wire.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) {
            lose(LineOpen::broken);
            return false;
        }
        short ev = waitFor(fd, POLLOUT, deadline, interrupted_);
        if (ev == 0 || (ev & (POLLERR | POLLHUP | POLLNVAL))) {
            // Part of it may have gone: what follows must not reach the unit out of its place.
            lose(LineOpen::broken);
            return false;
        }
    }
    return true;
}

// The server's line sends the unit's bytes one after another at the unit's speed, from the moment
// they are handed over.
bool NetworkLine::flushOutput() {
    if (out_.empty()) return isOpen();
    Nanos now = monotonicNow();
    lineFreeAt_ = std::max(now, lineFreeAt_) + outData_ * characterNanos;
    written_ += int(outData_);
    outData_ = 0;
    sentSinceReceive_ = true;
    bool written = writeAll(out_, now + Nanos(limits_.sendMs) * nanosPerMs);
    out_.clear();
    return written;
}

bool NetworkLine::sendByte(uint16_t value) {
    if (!isOpen()) return false;
    uint8_t byte = uint8_t(value & 0xFF);
    if (rfc2217(address_)) appendTelnetData(out_, byte);
    else out_.push_back(byte);
    ++outData_;
    rest_.sent();
    if (out_.size() >= outputChunk && !flushOutput()) return false;
    return true;
}

// Whether the server has acknowledged all that was written, so that its line can be sending it;
// a reply that comes meanwhile shows it as well. False when `limit` passed first.
bool NetworkLine::awaitServerTook(Nanos limit) {
    for (;;) {
        int fd = fd_.load();
        int unacknowledged = 0;
        if (fd < 0 || ioctl(fd, SIOCOUTQ, &unacknowledged) != 0 || unacknowledged == 0) return true;
        reportBytesLeft();
        Nanos now = monotonicNow();
        if (now >= limit) return false;
        if (waitFor(fd, POLLIN, std::min(limit, now + takePollStep), interrupted_) != 0) return true;
    }
}

void NetworkLine::watchOutput(std::function<void(int)> bytesLeft) {
    watcher_ = std::move(bytesLeft);
    written_ = left_ = 0;
}

int NetworkLine::bytesLeft() const {
    int fd = fd_.load(), unacknowledged = 0;
    if (fd < 0 || ioctl(fd, SIOCOUTQ, &unacknowledged) != 0) unacknowledged = 0;
    Nanos onLine = lineFreeAt_ - monotonicNow();
    int carrying = onLine > 0 ? int((onLine + characterNanos - 1) / characterNanos) : 0;
    // What the server has not acknowledged is counted as the wire carries it, Telnet's doubled
    // IACs too: never fewer than the unit's bytes among it.
    return std::clamp(written_ - std::max(unacknowledged, carrying), left_, written_);
}

void NetworkLine::reportBytesLeft() {
    int left = bytesLeft();
    if (left == left_) return;
    left_ = left;
    if (watcher_) watcher_(left_);
}

// The far end answered: what was sent before has reached it.
uint16_t NetworkLine::nextByte() {
    Nanos now = monotonicNow();
    rest_.received(now);
    lineFreeAt_ = std::min(lineFreeAt_, now);
    if (left_ != written_) {
        left_ = written_;
        if (watcher_) watcher_(left_);
    }
    return in_[inNext_++];
}

uint16_t NetworkLine::receiveByte() {
    bool flushed = flushOutput();
    if (inNext_ < in_.size()) return nextByte();
    if (!flushed) return rxTimeout;
    // As on a local line, the unit's time to answer starts when what was sent has left the line.
    if (sentSinceReceive_) {
        sentSinceReceive_ = false;
        if (!awaitServerTook(std::max(monotonicNow(), lineFreeAt_) + Nanos(limits_.receiveMs) * nanosPerMs))
            return rxTimeout;
    }
    Nanos deadline = std::max(monotonicNow(), lineFreeAt_) + Nanos(limits_.receiveMs) * nanosPerMs;
    while (inNext_ >= in_.size()) {
        // While bytes may still be on their way out, the wait is cut into steps that tell of them.
        Nanos until = deadline;
        if (watcher_ && left_ < written_) until = std::min(deadline, monotonicNow() + 10 * characterNanos);
        switch (fill(until)) {
        case Fill::got: break;
        case Fill::timedOut:
            if (until < deadline) {
                reportBytesLeft();
                break;
            }
            return rxTimeout;
        case Fill::closed:
            if (isOpen()) lose(LineOpen::broken);
            if (inNext_ < in_.size()) return nextByte();
            return rxTimeout;
        }
    }
    return nextByte();
}

void NetworkLine::flushInput() {
    if (!isOpen() && addressSet_ && lastOpen_ != LineOpen::lost) lastOpen_ = connect();
    // What an exchange that ended early left unsent must not open the next one.
    out_.clear();
    outData_ = 0;
    for (int i = 0; i < drainPasses && isOpen(); ++i) {
        uint8_t buffer[readChunk];
        ssize_t n = recv(fd_.load(), buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            take(buffer, size_t(n));
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EINTR)) lose(LineOpen::broken);
        break;
    }
    if (inNext_ < in_.size()) rest_.inputWaiting();
    in_.clear();
    inNext_ = 0;
}

// What comes is the unit's, from an exchange it is still in: discarded.
UnitRest::Heard NetworkLine::listen(Nanos deadline) {
    switch (fill(deadline)) {
    case Fill::got: break;
    case Fill::timedOut: return UnitRest::Heard::nothing;
    case Fill::closed:
        if (isOpen()) lose(LineOpen::broken);
        return UnitRest::Heard::lost;
    }
    bool heard = inNext_ < in_.size();
    in_.clear();
    inNext_ = 0;
    return heard ? UnitRest::Heard::bytes : UnitRest::Heard::nothing;
}

void NetworkLine::startExchange() {
    if (isOpen()) rest_.start();
}

void NetworkLine::endExchange(bool complete) {
    rest_.end(complete, lineFreeAt_);
    if (complete) lock_.clearCutShort();
    else lock_.noteCutShort();
}

void NetworkLine::pause(int milliseconds) {
    flushOutput();
    sleepUntil(monotonicNow() + Nanos(milliseconds) * nanosPerMs, interrupted_);
}

std::string NetworkLine::openFailure() const {
    if (isOpen()) return {};
    return address_.text() + ": " + std::string(lineOpenText(lastOpen_));
}

// What was handed over and had not left by now never will.
void NetworkLine::lose(LineOpen why) {
    int fd = fd_.exchange(-1);
    if (fd >= 0) ::close(fd);
    written_ = left_;
    lock_.release();
    lastOpen_ = why;
}

// The server reads the last commands before it sees the end: the end is announced after them and
// what the server still sends is read until it closes too, so that no reset overtakes them.
void NetworkLine::endConnection(bool dropLines) {
    int fd = fd_.load();
    if (fd < 0) return;
    Nanos deadline = monotonicNow() + Nanos(limits_.closeMs) * nanosPerMs;
    if (dropLines && rfc2217(address_)) writeAll(releaseWire_, deadline);
    fd = fd_.exchange(-1);
    if (fd < 0) return;
    shutdown(fd, SHUT_WR);
    uint8_t buffer[readChunk];
    while (waitFor(fd, POLLIN, deadline, interrupted_) != 0) {
        ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) break;
    }
    ::close(fd);
}

void NetworkLine::release() {
    out_.clear();  // what an exchange left unsent stays unsent
    outData_ = 0;
    if (isOpen() && rest_.inExchange()) endExchange(false);
    // Where no note can tell the next program of an exchange cut short, the unit is given its time here.
    if (isOpen() && !lock_.cutShortSince()) rest_.awaitBeforeRelease();
    if (isOpen()) endConnection(true);
    lock_.release();
    rest_.released();
    lastOpen_ = LineOpen::lost;
}

void NetworkLine::releaseForSignal() const noexcept {
    int fd = fd_.load();
    if (fd < 0) return;
    if (rfc2217(address_)) send(fd, releaseWire_.data(), releaseWire_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    shutdown(fd, SHUT_WR);
    if (!rest_.atRestForSignal()) lock_.noteCutShortForSignal();
    lock_.releaseForSignal();
}
