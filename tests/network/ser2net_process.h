#pragma once
// Debian's ser2net run for a test in front of a device: on 127.0.0.1 and two free ports, RFC 2217 on
// one and raw TCP on the other, with a configuration, a log and a pid file of its own.
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

#include "device/network_address.h"

class Ser2netProcess {
public:
    // Where the package puts the program, or "" when it is not installed.
    static std::string program() {
        for (const char* path : {"/usr/sbin/ser2net", "/usr/bin/ser2net", "/usr/local/sbin/ser2net"})
            if (access(path, X_OK) == 0) return path;
        return "";
    }

    // `rfc2217Line` is the line that the RFC 2217 port's device starts with (the client sets its own);
    // the raw port's device is set to 2400n81, as the raw port's user relies on.
    Ser2netProcess(std::string device, std::string folder, std::string rfc2217Line = "2400n81")
        : device_(std::move(device)), folder_(std::move(folder)), rfc2217Line_(std::move(rfc2217Line)) {
        // A port found free may be taken by someone else before ser2net binds it: then another pair.
        for (int attempt = 0; attempt < 3 && !start(); ++attempt) stop();
    }
    ~Ser2netProcess() { stop(); }

    bool running() const { return pid_ > 0; }
    NetworkAddress rfc2217() const { return {NetworkProtocol::rfc2217, "127.0.0.1", rfc2217Port_}; }
    NetworkAddress raw() const { return {NetworkProtocol::rawTcp, "127.0.0.1", rawPort_}; }
    std::string log() const {
        std::ifstream in(folder_ + "/ser2net.log");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Sends SIGTERM and waits for the end; true when it ended in time.
    bool stop() {
        if (pid_ <= 0) return true;
        kill(pid_, SIGTERM);
        bool ended = reap(std::chrono::seconds(5));
        if (!ended) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = 0;
        return ended;
    }

private:
    static uint16_t freePort(int& holder) {
        holder = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        if (bind(holder, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            getsockname(holder, reinterpret_cast<sockaddr*>(&a), &size) != 0)
            return 0;
        return ntohs(a.sin_port);
    }

    // Whether a socket listens on 127.0.0.1:`port`: the kernel's table, not a connection, which
    // would make ser2net open the device.
    static bool listening(uint16_t port) {
        char local[32];
        std::snprintf(local, sizeof local, "0100007F:%04X", port);
        std::ifstream tcp("/proc/net/tcp");
        std::string line;
        while (std::getline(tcp, line)) {
            std::istringstream fields(line);
            std::string slot, address, remote, state;
            fields >> slot >> address >> remote >> state;
            if (address == local && state == "0A") return true;
        }
        return false;
    }

    bool reap(std::chrono::milliseconds within) {
        auto end = std::chrono::steady_clock::now() + within;
        while (std::chrono::steady_clock::now() < end) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    bool start() {
        int a = -1, b = -1;
        rfc2217Port_ = freePort(a);
        rawPort_ = freePort(b);
        close(a);
        close(b);
        if (rfc2217Port_ == 0 || rawPort_ == 0) return false;
        std::string config = folder_ + "/ser2net.yaml";
        {
            std::ofstream out(config);
            out << "%YAML 1.1\n---\n"
                << "connection: &unit2217\n"
                << "    accepter: telnet(rfc2217),tcp,127.0.0.1," << rfc2217Port_ << "\n"
                << "    connector: serialdev," << device_ << "," << rfc2217Line_ << ",local\n"
                << "connection: &unitraw\n"
                << "    accepter: tcp,127.0.0.1," << rawPort_ << "\n"
                << "    connector: serialdev," << device_ << ",2400n81,local\n";
        }
        std::string program = Ser2netProcess::program(), logPath = folder_ + "/ser2net.log",
                    pidPath = folder_ + "/ser2net.pid";
        pid_ = fork();
        if (pid_ == 0) {
            int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            dup2(log, STDOUT_FILENO);
            dup2(log, STDERR_FILENO);
            // -n: in the foreground, so the test holds its process; -u: no UUCP locks in /var/lock.
            execl(program.c_str(), program.c_str(), "-n", "-u", "-c", config.c_str(), "-P", pidPath.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < end) {
            if (listening(rfc2217Port_) && listening(rawPort_)) return true;
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = 0;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    std::string device_, folder_, rfc2217Line_;
    pid_t pid_ = 0;
    uint16_t rfc2217Port_ = 0, rawPort_ = 0;
};
