#pragma once
// Pseudo-terminals that stand for serial devices in the tests: the test plays the far end on the
// master, or another program that keeps the terminal for itself.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/test_files.h"

// A pseudo-terminal whose device the line opens; the test plays the far end on the master.
struct Pty {
    int master = -1;
    std::string device;
    Pty() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        grantpt(master);
        unlockpt(master);
        device = ptsname(master);
        termios t;
        tcgetattr(master, &t);
        cfmakeraw(&t);
        tcsetattr(master, TCSANOW, &t);
    }
    ~Pty() { hangUp(); }
    void hangUp() {
        if (master >= 0) close(master);
        master = -1;
    }
    void put(std::initializer_list<uint8_t> bytes) {
        std::vector<uint8_t> b(bytes);
        ASSERT_EQ(write(master, b.data(), b.size()), ssize_t(b.size()));
    }
    // The next byte the line sent, waiting at most a second.
    int take() {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 1000) != 1) return -1;
        uint8_t b;
        return read(master, &b, 1) == 1 ? b : -1;
    }
};

// The settings of the device as another opener sees them.
inline termios settingsOf(const std::string& device) {
    termios t{};
    int fd = open(device.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    tcgetattr(fd, &t);
    close(fd);
    return t;
}

// What a terminal of another program must keep: every byte it is sent, and its settings.
struct Untouched {
    termios settings;
    explicit Untouched(const Pty& pty) : settings(settingsOf(pty.device)) {}
    bool operator()(Pty& pty) const {
        termios now = settingsOf(pty.device);
        pollfd p{pty.master, POLLIN, 0};
        return (poll(&p, 1, 100) == 0 || !(p.revents & POLLIN)) && now.c_iflag == settings.c_iflag &&
               now.c_oflag == settings.c_oflag && now.c_cflag == settings.c_cflag && now.c_lflag == settings.c_lflag &&
               cfgetospeed(&now) == cfgetospeed(&settings);
    }
};

// A terminal as another program sets it up and keeps it open: cooked, echoing, 9600 baud.
inline int cooked(const Pty& pty) {
    int fd = open(pty.device.c_str(), O_RDWR | O_NOCTTY);
    termios t{};
    tcgetattr(fd, &t);
    t.c_lflag |= ICANON | ECHO;
    t.c_oflag |= OPOST;
    cfsetspeed(&t, B9600);
    tcsetattr(fd, TCSANOW, &t);
    return fd;
}

// A folder in which the kernel's list of character devices names hardware behind `device`.
struct FakeHardware {
    TempDir root;
    explicit FakeHardware(const std::string& device) {
        struct stat st;
        stat(device.c_str(), &st);
        std::string entry = root / (std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev)));
        std::filesystem::create_directories(entry + "/device");
    }
    std::string path() const { return root.path().string(); }
};
