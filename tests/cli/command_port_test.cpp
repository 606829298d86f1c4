// How a command shows names and ports, and gives the line back when a signal ends it.
#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include "cli/command_port.h"
#include "cli/messages.h"
#include "cli/port_listing.h"
#include "tests/device/fake_com_server.h"
#include "tests/device/pty.h"
#include "tests/support/test_files.h"

TEST(ShownSafely, ControlCharactersAndBytesThatAreNotUtf8AreEscaped) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"kert.dat", "kert.dat"},
        {"Kertészet ő ű 日本.dat", "Kertészet ő ű 日本.dat"},
        {"a\nb", "a\\nb"},
        {"a\tb\rc", "a\\tb\\rc"},
        {"\x1b[2J", "\\x1B[2J"},
        {"\x7f", "\\x7F"},
        {"\xc2\x9b"
         "31m",
         "\\xC2\\x9B31m"},  // the C1 form of the escape sequence's start
        {"\xff\xfe", "\\xFF\\xFE"},
        {"\xc3", "\\xC3"},                    // a sequence cut short
        {"\xe0\x80\xaf", "\\xE0\\x80\\xAF"},  // an overlong form
    };
    for (const auto& c : cases) EXPECT_EQ(shownSafely(c.in), c.out) << c.in;
}

TEST(PortListing, NamesEachPortsDeviceAndItsStableNames) {
    std::vector<SerialPort> ports = {
        {"/dev/ttyS0", "/dev/ttyS0", {}},
        {"/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0",
         "/dev/ttyUSB1",
         {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3D4E5-if00-port0",
          "/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0"}},
        {"", "", {}},
        {"/tmp/unit\n", "", {}},
    };
    EXPECT_EQ(portListing(ports),
              "COM1  /dev/ttyS0\n"
              "COM2  /dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0 (/dev/ttyUSB1)\n"
              "      /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3D4E5-if00-port0\n"
              "COM3  (nincs eszköz)\n"
              "COM4  /tmp/unit\\n\n");
    EXPECT_EQ(portListing({}), "");
}

namespace {

// A command in a child that takes `port` and sends the command byte of an exchange, then waits for
// a signal to end it: its process, or -1 when it could not take the port.
pid_t commandInAnExchange(const HostPaths& host, const std::string& port) {
    int ready[2];
    if (pipe(ready) != 0) return -1;
    pid_t command = fork();
    if (command == 0) {
        CommandPort held(host);
        char ok = held.line().initLine(port) == LineOpen::opened ? 'y' : 'n';
        held.line().startExchange();
        held.line().sendByte(0xEE);
        if (write(ready[1], &ok, 1) != 1) _exit(1);
        for (;;) pause();
    }
    char ok = 0;
    bool taken = read(ready[0], &ok, 1) == 1 && ok == 'y';
    close(ready[0]);
    close(ready[1]);
    if (taken) return command;
    kill(command, SIGKILL);
    waitpid(command, nullptr, 0);
    return -1;
}

}  // namespace

// A command killed by a signal while it holds a serial port with hardware behind it: the port is no
// longer exclusive, locked or set up for the unit once the command is gone, not 5 s later.
TEST(CommandPort, ASignalGivesTheLineBackBeforeTheCommandEnds) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        Pty pty;
        FakeHardware hardware(pty.device);
        TempDir locks;
        int holder = cooked(pty);
        termios before = settingsOf(pty.device);
        pid_t command =
            commandInAnExchange({.charDeviceRoot = hardware.path(), .lockDir = locks.path().string()}, pty.device);
        ASSERT_GT(command, 0);
        int exclusive = 0;
        ASSERT_EQ(ioctl(holder, TIOCGEXCL, &exclusive), 0);
        EXPECT_NE(exclusive, 0);
        kill(command, sig);
        int status = 0;
        waitpid(command, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        ASSERT_EQ(ioctl(holder, TIOCGEXCL, &exclusive), 0);
        EXPECT_EQ(exclusive, 0) << "the port stayed exclusive";
        EXPECT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0) << "the port stayed locked";
        termios after = settingsOf(pty.device);
        EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
        EXPECT_EQ(after.c_lflag, before.c_lflag);
        EXPECT_EQ(after.c_oflag, before.c_oflag);
        // Killed in the exchange: no lock of a dead program, but the note for the next one.
        EXPECT_EQ(locks.entries(),
                  std::vector<std::string>{"zevlon7.." + pty.device.substr(pty.device.rfind('/') + 1)});
        close(holder);
    }
}

// The same for a port on the network: DTR and RTS dropped on the server's line, the connection
// ended, the lock removed and the note of the cut exchange left.
TEST(CommandPort, ASignalGivesANetworkPortBackToo) {
    using namespace fake;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        TempDir locks;
        std::vector<Element> rest;
        Server server([&](Connection& c, int) {
            if (c.setUp()) rest = c.rest();
        });
        pid_t command = commandInAnExchange({.lockDir = locks.path().string()}, server.address().text());
        ASSERT_GT(command, 0);
        kill(command, sig);
        int status = 0;
        waitpid(command, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        server.join();
        // The command byte never went: nothing of a broken exchange reaches the unit after the command.
        EXPECT_EQ(rest, (std::vector<Element>{dtrOff, rtsOff, closed}));
        EXPECT_EQ(locks.entries(), std::vector<std::string>{"zevlon7..net-127.0.0.1-" + std::to_string(server.port())});
    }
}
