#pragma once
// A serial device server played by a test on 127.0.0.1: it takes connections one after another and
// runs the test's script on each in a thread of its own. Its reading of Telnet is its own, so a
// fault of the program's stream cannot hide behind the same fault here.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "device/network_address.h"
#include "device/unit_protocol.h"

namespace fake {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
constexpr uint8_t NOP = 241, GA = 249, DM = 242;
constexpr uint8_t BINARY = 0, TELNET_ECHO = 1, SGA = 3, TTYPE = 24, COMPORT = 44;

inline Bytes doubled(const Bytes& data) {
    Bytes wire;
    for (uint8_t b : data) {
        wire.push_back(b);
        if (b == IAC) wire.push_back(b);
    }
    return wire;
}

inline Bytes subnegotiation(const Bytes& parameters) {
    Bytes wire = {IAC, SB, COMPORT};
    Bytes d = doubled(parameters);
    wire.insert(wire.end(), d.begin(), d.end());
    wire.insert(wire.end(), {IAC, SE});
    return wire;
}

// What the client sent, one element at a time.
struct Element {
    enum Kind { data, command, subnegotiation, closed, timedOut } kind;
    Bytes bytes;  // the data byte; the command's bytes after IAC; the subnegotiation's content
    bool operator==(const Element&) const = default;
};

// What a client sends when it lets the line go: DTR off, RTS off, and the end of the connection.
const Element dtrOff{Element::subnegotiation, {COMPORT, 5, 9}};
const Element rtsOff{Element::subnegotiation, {COMPORT, 5, 12}};
const Element closed{Element::closed, {}};

class Connection {
public:
    explicit Connection(int fd, bool telnet) : fd_(fd), telnet_(telnet) {}
    ~Connection() { close(); }

    void send(const Bytes& wire) {
        size_t done = 0;
        while (fd_ >= 0 && done < wire.size()) {
            ssize_t n = ::send(fd_, wire.data() + done, wire.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return;
            done += size_t(n);
        }
    }
    void sendData(const Bytes& data) { send(telnet_ ? doubled(data) : data); }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    // Every raw byte the client sent so far, as read.
    const Bytes& received() const { return raw_; }

    Element next(int timeoutMs = 3000) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        int c = byte(deadline);
        if (c < 0) return {c == -1 ? Element::timedOut : Element::closed, {}};
        if (!telnet_ || c != IAC) return {Element::data, {uint8_t(c)}};
        c = byte(deadline);
        if (c < 0) return {Element::closed, {}};
        if (c == IAC) return {Element::data, {IAC}};
        if (c >= WILL) {
            int option = byte(deadline);
            if (option < 0) return {Element::closed, {}};
            return {Element::command, {uint8_t(c), uint8_t(option)}};
        }
        if (c != SB) return {Element::command, {uint8_t(c)}};
        Bytes content;
        for (;;) {
            c = byte(deadline);
            if (c < 0) return {Element::closed, content};
            if (c == IAC) {
                c = byte(deadline);
                if (c == SE) return {Element::subnegotiation, content};
                if (c < 0) return {Element::closed, content};
            }
            content.push_back(uint8_t(c));
        }
    }
    // The unit's part of a clock exchange once its command byte came: the acknowledge, the clock's
    // five bytes, the acknowledge. The five bytes.
    Bytes answerClock() {
        sendData({dcAck});
        Bytes clock = data(clockRecordSize);
        sendData({dcAck});
        return clock;
    }
    // Everything else the client sends until it closes the connection (or falls silent).
    std::vector<Element> rest() {
        std::vector<Element> rest;
        for (;;) {
            rest.push_back(next());
            if (rest.back().kind == Element::closed || rest.back().kind == Element::timedOut) return rest;
        }
    }
    // The next `count` data bytes, with whatever else came between them in `others`.
    Bytes data(size_t count, std::vector<Element>* others = nullptr, int timeoutMs = 5000) {
        Bytes out;
        while (out.size() < count) {
            Element e = next(timeoutMs);
            if (e.kind == Element::data) out.push_back(e.bytes[0]);
            else if (e.kind == Element::closed || e.kind == Element::timedOut) break;
            else if (others) others->push_back(e);
        }
        return out;
    }

    // The server's side of the options as a server of RFC 2217 answers them; false when the
    // client did not ask for what the line needs.
    bool acceptOptions(std::vector<Element>* requests = nullptr) {
        const std::vector<Bytes> wanted = {{WILL, BINARY}, {DO, BINARY}, {WILL, SGA}, {DO, SGA}, {WILL, COMPORT}};
        std::vector<Bytes> seen;
        while (seen.size() < wanted.size()) {
            Element e = next();
            if (e.kind != Element::command) return false;
            if (requests) requests->push_back(e);
            seen.push_back(e.bytes);
        }
        for (const Bytes& w : wanted)
            if (std::find(seen.begin(), seen.end(), w) == seen.end()) return false;
        send({IAC, DO, BINARY, IAC, WILL, BINARY, IAC, DO, SGA, IAC, WILL, SGA, IAC, DO, COMPORT});
        return true;
    }
    // The next `count` subnegotiations; anything else before them fails the read.
    std::vector<Bytes> settings(size_t count) {
        std::vector<Bytes> out;
        while (out.size() < count) {
            Element e = next();
            if (e.kind != Element::subnegotiation) break;
            out.push_back(e.bytes);
        }
        return out;
    }
    // Each setting confirmed as a server with a UART confirms it: its value sent back.
    void confirm(const std::vector<Bytes>& settings) {
        for (Bytes s : settings) {
            if (s.size() < 2 || s[0] != COMPORT) continue;
            s.erase(s.begin());
            s[0] = uint8_t(s[0] + 100);
            if (s.size() == 2 && s[0] == 105 && s[1] == 7) s[1] = 8;    // DTR is on
            if (s.size() == 2 && s[0] == 105 && s[1] == 10) s[1] = 12;  // RTS is off
            send(subnegotiation(s));
        }
    }
    // The whole set-up as a well-behaved server does it.
    bool setUp() {
        if (!acceptOptions()) return false;
        std::vector<Bytes> s = settings(9);
        confirm(s);
        return s.size() == 9;
    }

private:
    // The next raw byte, -1 on time-out, -2 when the client closed.
    int byte(std::chrono::steady_clock::time_point deadline) {
        if (next_ < buffer_.size()) return buffer_[next_++];
        if (fd_ < 0) return -2;
        for (;;) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return -1;
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, int(left.count())) <= 0) continue;
            uint8_t chunk[4096];
            ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
            if (n <= 0) return -2;
            raw_.insert(raw_.end(), chunk, chunk + n);
            buffer_.assign(chunk, chunk + n);
            next_ = 0;
            return buffer_[next_++];
        }
    }

    int fd_;
    bool telnet_;
    Bytes buffer_, raw_;
    size_t next_ = 0;
};

// A TCP socket on a free port of 127.0.0.1, listening with `backlog` unless it is negative; -1
// when the system gives none.
inline int loopbackSocket(int backlog, uint16_t& port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        (backlog >= 0 && listen(fd, backlog) != 0) || getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) != 0) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    port = ntohs(a.sin_port);
    return fd;
}

// A loopback port with nothing behind it.
inline uint16_t closedPort() {
    uint16_t port = 0;
    int fd = loopbackSocket(-1, port);
    if (fd >= 0) ::close(fd);
    return port;
}

class Server {
public:
    // `script` runs on each of the first `connections` connections in turn; `telnet` tells
    // whether it reads the client's bytes as Telnet.
    Server(std::function<void(Connection&, int)> script, int connections = 1, bool telnet = true)
        : listener_(loopbackSocket(4, port_)) {
        if (listener_ < 0) return;
        thread_ = std::thread([this, script, connections, telnet] {
            for (int i = 0; i < connections && !stop_; ++i) {
                pollfd p{listener_, POLLIN, 0};
                while (!stop_ && poll(&p, 1, 50) == 0) {}
                if (stop_) return;
                int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd < 0) return;
                int on = 1;
                setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                Connection c(fd, telnet);
                script(c, i);
            }
        });
    }
    ~Server() {
        stop_ = true;
        join();
        ::close(listener_);
    }
    void join() {
        if (thread_.joinable()) thread_.join();
    }
    uint16_t port() const { return port_; }
    NetworkAddress address(NetworkProtocol protocol = NetworkProtocol::rfc2217) const {
        return {protocol, "127.0.0.1", port_};
    }

private:
    uint16_t port_ = 0;  // before listener_, which sets it
    int listener_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace fake
