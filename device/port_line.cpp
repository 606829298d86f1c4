/*
 * Holds one serial and one network line and passes the exchange to whichever the last applied port
 * name chose. initLine records that choice in kind_ and first lets go of the line it turns away
 * from, so the two are not held together. A malformed address selects neither: exchanges then meet
 * a line that fails at once, and the address is kept for messages.
 */
#include "device/port_line.h"

#include <utility>

namespace {

// The line of a port whose address is none: every exchange ends before its first byte.
class NoLine : public UnitLine {
public:
    void flushInput() override {}
    bool sendByte(uint16_t) override { return false; }
    uint16_t receiveByte() override { return rxTimeout; }
    void pause(int) override {}
};

// Shared by every PortLine, as it holds no state; not const because active() hands out a mutable
// reference.
NoLine noLine;

}  // namespace

// host is copied into serial_, not moved, because network_ still reads its lockDir afterwards.
PortLine::PortLine(HostPaths host, NetworkLine::Limits limits)
    : serial_(SerialLine::defaultReceiveTimeoutMs, host), network_(limits, host.lockDir) {}

LineOpen PortLine::initLine(std::string_view port) {
    if (!isNetworkAddress(port)) {
        network_.release();
        kind_ = Kind::device;
        return serial_.initLine(port);
    }
    // Comes before the parsing, so that a malformed address also leaves no device held.
    serial_.releaseLine();
    NetworkAddress address;
    addressFault_ = parseNetworkAddress(port, address);
    if (addressFault_ != AddressParse::ok) {
        network_.release();
        kind_ = Kind::badAddress;
        badAddress_ = std::string(port);
        return LineOpen::badAddress;
    }
    kind_ = Kind::network;
    return network_.open(address);
}

void PortLine::releaseLine() {
    serial_.releaseLine();
    network_.release();
}

void PortLine::releaseLineForSignal() const noexcept {
    serial_.releaseLineForSignal();
    network_.releaseForSignal();
}

std::string PortLine::openFailure() const {
    if (kind_ == Kind::badAddress) return badAddress_ + ": " + std::string(addressParseText(addressFault_));
    return active().openFailure();
}

// Both are told: the port may change while it is watched.
void PortLine::watchOutput(std::function<void(int)> bytesLeft) {
    // Copied here and moved only on the next line; in the other order this line could get an empty
    // function.
    serial_.watchOutput(bytesLeft);
    network_.watchOutput(std::move(bytesLeft));
}

void PortLine::whenInterrupted(const Interrupted& callback) {
    serial_.whenInterrupted(callback);
    network_.whenInterrupted(callback);
}

bool PortLine::isOpen() const {
    switch (kind_) {
    case Kind::device: return serial_.isOpen();
    case Kind::network: return network_.isOpen();
    case Kind::badAddress: break;
    }
    return false;
}

std::string PortLine::portName() const {
    switch (kind_) {
    case Kind::device: return serial_.devicePath();
    case Kind::network: return network_.address().text();
    case Kind::badAddress: break;
    }
    return badAddress_;
}

LineOpen PortLine::lastOpen() const {
    switch (kind_) {
    case Kind::device: return serial_.lastOpen();
    case Kind::network: return network_.lastOpen();
    case Kind::badAddress: break;
    }
    return LineOpen::badAddress;
}

UnitLine& PortLine::active() {
    switch (kind_) {
    case Kind::device: return serial_;
    case Kind::network: return network_;
    case Kind::badAddress: break;
    }
    return noLine;
}

const UnitLine& PortLine::active() const { return const_cast<PortLine*>(this)->active(); }
