/*
 * Checks how the program finds its serial ports and how it remembers the chosen one in a small
 * configuration file. The list tests build fake tty and device trees in temporary folders and
 * compare the ordered result, since a place in the list is what a COM number stands for. The file
 * tests point a PortSetting at a prepared path, read or write it, then check the outcome, the port
 * index, the files or the recorded messages. Where permissions matter, the work runs in a forked
 * child that gives up root and answers through its exit status.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <functional>

#include "device/port_list.h"
#include "device/port_setting.h"
#include "tests/support/recording_host.h"
#include "tests/support/test_files.h"

namespace {

// The literal is split after \x03 because a hex escape takes in all the hex digits that follow:
// joined to the "A" of the next word it would become the single character 0x3A.
const ShownMessage missingFile{
    "\x03"
    "Allitsa be a soros portot !\n\x03 ",
    0x401};
// Here the escape may run straight into the text, as "H" is no hex digit and ends it.
const ShownMessage badPort{"\x03Hibás soros port a ZEVLON7.CFG file-ban!\n", 0x401};

// Without a `type` the entry is a bare folder, which is a different case from a type file that
// says 0: the first test needs both.
void addTty(const TempDir& sys, const std::string& name, const char* type = nullptr) {
    std::filesystem::create_directories(sys / name);
    if (type) writeFile(sys / (name + "/type"), type);
}

}  // namespace

// Numeric order shows in ttyS10 coming after ttyS2, where plain text order would put it before.
// ttyUSB and ttyACM entries are listed without a type file, unlike ttyS ones. ttySAC shares the
// ttyS prefix but has no number after it, so it is not taken for a UART.
TEST(PortList, RealUartsThenUsbThenAcmEachInNumericOrder) {
    TempDir sys;
    addTty(sys, "ttyS0", "4\n");
    addTty(sys, "ttyS1", "0\n");  // a slot without hardware
    addTty(sys, "ttyS10", "4\n");
    addTty(sys, "ttyS2", "4\n");
    addTty(sys, "ttyS3");  // no type file: not a UART we know of
    addTty(sys, "ttyACM0");
    addTty(sys, "ttyUSB1");
    addTty(sys, "ttyUSB0");
    addTty(sys, "tty0");
    addTty(sys, "ttySAC");
    EXPECT_EQ(listSerialPorts(sys.path().string(), "/dev", nullptr),
              (std::vector<std::string>{"/dev/ttyS0", "/dev/ttyS2", "/dev/ttyS10", "/dev/ttyUSB0", "/dev/ttyUSB1",
                                        "/dev/ttyACM0"}));
}

namespace {

// udev's links to an adapter: /dev/serial/by-id/NAME and /dev/serial/by-path/SOCKET, both relative.
void addLinks(const TempDir& dev, const std::string& kernelName, const std::string& id, const std::string& socket) {
    // An empty `id` or `socket` makes no link in that folder, so a test can give an adapter one
    // kind of name without the other.
    for (auto [folder, name] : {std::pair{"by-id", id}, std::pair{"by-path", socket}}) {
        if (name.empty()) continue;
        std::filesystem::create_directories(dev / ("serial/" + std::string(folder)));
        // The target is resolved from the link's own folder: from serial/by-id, "../.." leads back
        // to the device root, so the link names ttyUSB0 there. No such device file is created, so
        // these links point at nothing and the lookup has to work from their text.
        std::filesystem::create_symlink("../../" + kernelName, dev / ("serial/" + std::string(folder) + "/" + name));
    }
}

}  // namespace

// Two adapters plugged in the other order, or a reboot, swapped ttyUSB0 and ttyUSB1 and with them
// COM2 and COM3: the socket each is plugged into keeps its place whatever number the kernel gives.
TEST(PortList, AdaptersKeepTheirPlaceByTheirSocketWhateverTheirNumber) {
    const std::string left = "pci-0000:00:14.0-usb-0:2:1.0-port0", right = "pci-0000:00:14.0-usb-0:10:1.0-port0";
    const std::string leftId = "usb-FTDI_FT232R_USB_UART_A1B2C3D4E5-if00-port0", rightId = "usb-Prolific_2303-if00";
    // Each pass builds fresh trees. What the kernel calls the adapters changes between the passes,
    // while the expected places and device names stay the same.
    for (bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "plugged in the other order" : "plugged in left first");
        TempDir sys, dev;
        addTty(sys, "ttyS0", "4");
        addTty(sys, "ttyUSB0");
        addTty(sys, "ttyUSB1");
        addTty(sys, "ttyACM0");  // no stable name: after those with one
        // The names belong to the adapter and its socket, the number to the order of plugging: in
        // the swapped pass the left socket leads to ttyUSB1 and the right one to ttyUSB0.
        addLinks(dev, swapped ? "ttyUSB1" : "ttyUSB0", leftId, left);
        addLinks(dev, swapped ? "ttyUSB0" : "ttyUSB1", rightId, right);
        const std::string d = dev.path().string();
        std::vector<SerialPort> ports = findSerialPorts(sys.path().string(), d, nullptr);
        ASSERT_EQ(ports.size(), 4u);
        EXPECT_EQ(ports[0].device, d + "/ttyS0");
        // usb-0:2 before usb-0:10: numbers in names are taken as numbers.
        EXPECT_EQ(ports[1].device, d + "/serial/by-path/" + left);
        // The one expectation that follows the swap: `device` stays the by-path link, and
        // `kernelDevice` tells which ttyUSB is behind it at the moment.
        EXPECT_EQ(ports[1].kernelDevice, d + (swapped ? "/ttyUSB1" : "/ttyUSB0"));
        // Both links are kept, by-id first, although the by-path one is chosen as `device`.
        EXPECT_EQ(ports[1].stableNames,
                  (std::vector<std::string>{d + "/serial/by-id/" + leftId, d + "/serial/by-path/" + left}));
        EXPECT_EQ(ports[2].device, d + "/serial/by-path/" + right);
        EXPECT_EQ(ports[3].device, d + "/ttyACM0");
        EXPECT_TRUE(ports[3].stableNames.empty());
        // listSerialPorts must give the `device` of each found port in the same order, or an index
        // into one list would mean another port in the other.
        EXPECT_EQ(listSerialPorts(sys.path().string(), d, nullptr),
                  (std::vector<std::string>{ports[0].device, ports[1].device, ports[2].device, ports[3].device}));
    }
}

// Adapters with a name in by-id alone (no socket) come after those with a socket, by that name.
TEST(PortList, AdaptersWithoutASocketFollowByTheirName) {
    TempDir sys, dev;
    addTty(sys, "ttyUSB0");
    addTty(sys, "ttyUSB1");
    addTty(sys, "ttyUSB2");
    // The names run against the numbers: usb-b is ttyUSB0 and usb-a is ttyUSB1, so ordering by
    // name puts ttyUSB1 first. The by-id name decides the order, yet the port is still listed by
    // its kernel path.
    addLinks(dev, "ttyUSB0", "usb-b", "");
    addLinks(dev, "ttyUSB1", "usb-a", "");
    // By its name this adapter would come last; having a socket puts it ahead of the other two.
    addLinks(dev, "ttyUSB2", "usb-z", "pci-0000:00:14.0-usb-0:1:1.0-port0");
    const std::string d = dev.path().string();
    EXPECT_EQ(listSerialPorts(sys.path().string(), d, nullptr),
              (std::vector<std::string>{d + "/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0", d + "/ttyUSB1",
                                        d + "/ttyUSB0"}));
}

// Ten candidates are cut to seven after ordering: five UARTs fill places 0 to 4, ttyUSB0 takes 5
// and ttyUSB1 takes 6, the last one kept.
TEST(PortList, AtMostSevenPorts) {
    TempDir sys;
    for (int i = 0; i < 5; ++i) addTty(sys, "ttyS" + std::to_string(i), "4");
    for (int i = 0; i < 5; ++i) addTty(sys, "ttyUSB" + std::to_string(i));
    std::vector<std::string> ports = listSerialPorts(sys.path().string(), "/d", nullptr);
    ASSERT_EQ(ports.size(), 7u);
    EXPECT_EQ(ports[6], "/d/ttyUSB1");
}

// A tree that cannot be listed gives an empty list, not an exception.
TEST(PortList, AMissingTreeHasNoPorts) {
    EXPECT_TRUE(listSerialPorts("/nonexistent/sys/class/tty", "/dev", nullptr).empty());
}

// A null variable means the machine is searched; any other value, even an empty one, replaces the
// search, so ttyS0 in the tree must not show up here.
TEST(PortList, TheVariableReplacesTheMachinesList) {
    TempDir sys;
    addTty(sys, "ttyS0", "4");
    const std::string root = sys.path().string();
    EXPECT_EQ(listSerialPorts(root, "/dev", "/tmp/unit:/dev/ttyUSB3"),
              (std::vector<std::string>{"/tmp/unit", "/dev/ttyUSB3"}));
    // An empty item before a colon keeps its place, so /tmp/b remains the second port. An entirely
    // empty variable, by contrast, holds no items at all.
    EXPECT_EQ(listSerialPorts(root, "/dev", ":/tmp/b"), (std::vector<std::string>{"", "/tmp/b"}));
    EXPECT_TRUE(listSerialPorts(root, "/dev", "").empty());
    // The limit of seven holds for the variable too: items 8 and 9 are dropped.
    EXPECT_EQ(listSerialPorts(root, "/dev", "1:2:3:4:5:6:7:8:9").size(), 7u);
}

// The colons inside a network address separate nothing; a malformed one keeps its place, for its
// fault to be named when it is used.
TEST(PortList, NetworkAddressesInTheVariableAreItemsWithTheirColons) {
    using Ports = std::vector<std::string>;
    const struct {
        const char* variable;
        Ports ports;
    } cases[] = {
        {"rfc2217://kazan:2000", {"rfc2217://kazan:2000"}},
        {"rfc2217://kazan:2000:tcp://[fd00::7]:4001:/dev/ttyUSB0",
         {"rfc2217://kazan:2000", "tcp://[fd00::7]:4001", "/dev/ttyUSB0"}},
        {"/dev/ttyS0:tcp://10.0.0.5:4001:", {"/dev/ttyS0", "tcp://10.0.0.5:4001", ""}},
        {"tcp://[::1]:2000::/tmp/unit", {"tcp://[::1]:2000", "", "/tmp/unit"}},
        {"tcp://kazan:/dev/ttyUSB0", {"tcp://kazan:/dev/ttyUSB0"}},  // no port: the rest is its text
        {"tcp://kazan:x1:/tmp/unit", {"tcp://kazan:x1", "/tmp/unit"}},
        {"tcp://[::1]x:/tmp/unit", {"tcp://[::1]x", "/tmp/unit"}},
        {"tcp://kazan", {"tcp://kazan"}},
    };
    TempDir sys;
    for (const auto& c : cases)
        EXPECT_EQ(listSerialPorts(sys.path().string(), "/dev", c.variable), c.ports) << c.variable;
}

// A network port is listed as it is written, with no device behind it: it is never looked up as
// a path, not even where the working directory holds one of that name.
TEST(PortList, ANetworkAddressHasNoDeviceNorStableNames) {
    TempDir sys, work;
    std::filesystem::create_directories(work / "rfc2217:");
    writeFile(work / "rfc2217:/kazan:2000", "");
    // The working directory belongs to the whole process, so it is put back before the first
    // assertion, which could leave the test early and let later tests run from the wrong folder.
    std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(work.path());
    std::vector<SerialPort> ports = findSerialPorts(sys.path().string(), "/dev", "rfc2217://kazan:2000");
    std::filesystem::current_path(before);
    ASSERT_EQ(ports.size(), 1u);
    EXPECT_EQ(ports[0].device, "rfc2217://kazan:2000");
    EXPECT_EQ(ports[0].kernelDevice, "");
    EXPECT_TRUE(ports[0].stableNames.empty());
}

TEST(CurrentDevice, IsTheDeviceOfThePortOrNone) {
    PortSetting s;
    s.devices = {"/dev/ttyS0", "/dev/ttyUSB0"};
    s.portIndex = 1;
    EXPECT_EQ(currentDevice(s), "/dev/ttyUSB0");
    // The index counts from 0, so 2 is one past the end of two devices. The answer is an empty
    // name, which SerialLine::initLine turns into LineOpen::noPort.
    s.portIndex = 2;
    EXPECT_EQ(currentDevice(s), "");
}

// One configuration file and what reading it must give. `name` becomes part of the test's name, so
// it may hold letters and digits but no spaces.
struct ConfigCase {
    const char* name;
    const char* content;  // nullptr: no file
    // Kept apart from the text because the content may itself hold a NUL, where a C string would
    // end.
    size_t contentSize;
    int16_t portCount;
    ConfigRead result;
    int16_t portIndex;  // starts at 1, to show when it is left alone
    // Which of the two boxes is expected; with both false, nothing may be shown.
    bool messageMissing, messageBad;
};

// The parameterised cases register as Files/ReadConfig, so the plain tests named ReadConfig
// further down form a suite of their own and do not use this fixture.
class ReadConfig : public testing::TestWithParam<ConfigCase> {};

TEST_P(ReadConfig, TakesOnlyAValidPortDigit) {
    const ConfigCase& c = GetParam();
    TempDir dir;
    PortSetting s;
    s.configPath = dir / "zevlon7.cfg";
    s.portCount = c.portCount;
    s.portIndex = 1;
    if (c.content) writeFile(s.configPath, std::string(c.content, c.contentSize));
    RecordingHost host;
    EXPECT_EQ(readConfig(s, host), c.result);
    EXPECT_EQ(s.portIndex, c.portIndex);
    std::vector<ShownMessage> expected;
    if (c.messageMissing) expected.push_back(missingFile);
    if (c.messageBad) expected.push_back(badPort);
    // Comparing the whole list also catches a second box or one that should not have appeared.
    EXPECT_EQ(host.messages, expected);
}

// Fills two fields, content and contentSize; the 1 taken off is the literal's closing NUL, which
// is not part of the file.
#define CFG(text) text, sizeof(text) - 1
// The port is the digit in the sixteenth byte, whatever the fifteen before it say; COM1 is stored
// as 0. A digit from 1 to 4 beyond portCount is reported as bad yet still stored: COM3 with two
// ports leaves index 2. Other bytes leave the starting 1, and 5 is refused even with five ports.
// Fifteen bytes are too short to hold a port.
INSTANTIATE_TEST_SUITE_P(
    Files, ReadConfig,
    testing::Values(
        ConfigCase{"Missing", nullptr, 0, 2, ConfigRead::missing, 1, true, false},
        ConfigCase{"Com1", CFG("Soros port: COM1"), 2, ConfigRead::taken, 0, false, false},
        ConfigCase{"Com4OfFour", CFG("Soros port: COM4"), 4, ConfigRead::taken, 3, false, false},
        ConfigCase{"OtherTextBeforeTheDigit", CFG("               2"), 2, ConfigRead::taken, 1, false, false},
        ConfigCase{"BytesAfterTheDigitIgnored", CFG("Soros port: COM2\r\nxyz"), 3, ConfigRead::taken, 1, false, false},
        ConfigCase{"BeyondThePortCountIsKept", CFG("Soros port: COM3"), 2, ConfigRead::badPort, 2, false, true},
        ConfigCase{"NoPortsAtAll", CFG("Soros port: COM1"), 0, ConfigRead::badPort, 0, false, true},
        ConfigCase{"Zero", CFG("Soros port: COM0"), 2, ConfigRead::badPort, 1, false, true},
        ConfigCase{"FiveOfFive", CFG("Soros port: COM5"), 5, ConfigRead::badPort, 1, false, true},
        ConfigCase{"Short", CFG("Soros port: COM"), 4, ConfigRead::badPort, 1, false, true},
        ConfigCase{"Empty", CFG(""), 4, ConfigRead::badPort, 1, false, true},
        ConfigCase{"NulDigit", "Soros port: COM\0", 16, 4, ConfigRead::badPort, 1, false, true}),
    [](const testing::TestParamInfo<ConfigCase>& info) { return std::string(info.param.name); });
#undef CFG

// A configuration file that is no regular file is read without waiting on it, as a file that cannot
// be opened; so is one whose reading fails.
TEST(ReadConfig, WhatIsNoRegularFileGivesTheMissingFileMessage) {
    TempDir dir;
    std::filesystem::create_directory(dir / "folder");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", dir / "zeros");
    writeFile(dir / "com2.cfg", "Soros port: COM2");
    std::filesystem::create_symlink(dir / "com2.cfg", dir / "link");
    // Opening a FIFO that has no writer would normally wait, and /dev/zero would never end.
    // /proc/self/mem counts as a regular file and opens, but reading from its start fails because
    // nothing is mapped at address 0. A link to a regular file is followed here, whereas
    // writeConfig replaces a link.
    const struct {
        std::string path;
        ConfigRead result;
    } cases[] = {
        {dir / "folder", ConfigRead::notRegularFile},
        {dir / "fifo", ConfigRead::notRegularFile},
        {dir / "zeros", ConfigRead::notRegularFile},
        {"/proc/self/mem", ConfigRead::readFailed},
        {dir / "link", ConfigRead::taken},
    };
    for (const auto& c : cases) {
        PortSetting s;
        s.configPath = c.path;
        s.portCount = 2;
        s.portIndex = 0;
        RecordingHost host;
        EXPECT_EQ(readConfig(s, host), c.result) << c.path;
        // The result tells the failures apart, but the user sees the same missing-file box for
        // each of them.
        EXPECT_EQ(host.messages,
                  c.result == ConfigRead::taken ? std::vector<ShownMessage>{} : std::vector<ShownMessage>{missingFile})
            << c.path;
        EXPECT_EQ(s.portIndex, c.result == ConfigRead::taken ? 1 : 0) << c.path;
    }
}

// What the file gave, as the commands need to tell it: no file (COM1 stands), one that cannot be
// read (no port can be taken from it), a bad port.
TEST(ReadPortConfig, TellsAMissingFileFromOneThatCannotBeRead) {
    // readPortConfig takes no host and so shows no box; its caller gets the wording from
    // configReadText. With two ports, com3.cfg is a bad port for its number and short.cfg for its
    // length.
    TempDir dir;
    std::filesystem::create_directory(dir / "folder");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    writeFile(dir / "com2.cfg", "Soros port: COM2");
    writeFile(dir / "com3.cfg", "Soros port: COM3");
    writeFile(dir / "short.cfg", "Soros");
    const struct {
        std::string path;
        ConfigRead outcome;
        const char* text;
    } cases[] = {
        {dir / "none.cfg", ConfigRead::missing, "nincs ilyen file"},
        {dir / "folder", ConfigRead::notRegularFile, "nem közönséges file"},
        {dir / "fifo", ConfigRead::notRegularFile, "nem közönséges file"},
        {"/proc/self/mem", ConfigRead::readFailed, "olvasási hiba"},
        {dir / "com3.cfg", ConfigRead::badPort, "hibás port"},
        {dir / "short.cfg", ConfigRead::badPort, "hibás port"},
        {dir / "com2.cfg", ConfigRead::taken, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        PortSetting s;
        s.configPath = c.path;
        s.portCount = 2;
        EXPECT_EQ(readPortConfig(s), c.outcome);
        EXPECT_EQ(configReadText(c.outcome), c.text);
    }
    // Mode 000, read by a user other than root, who reads anything.
    ASSERT_EQ(chmod((dir / "com2.cfg").c_str(), 0), 0);
    // The other user must be able to pass through the folder, or the refusal would come from the
    // folder and not from the file under test.
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    pid_t child = fork();
    if (child == 0) {
        // The group is changed before the user, since after setuid the process no longer has the
        // right to change it. A run that is not root stays as it is.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
        PortSetting s;
        s.configPath = dir / "com2.cfg";
        s.portCount = 2;
        // A failed expectation in the child would not reach the parent, so the exit code carries
        // the answer: 0 for noPermission, 1 for another outcome, 2 when root could not be given
        // up. _exit also skips the destructors, leaving the shared folder to the parent.
        _exit(readPortConfig(s) == ConfigRead::noPermission ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// A plain open for writing would wait forever on the FIFO without a reader, so this test also
// shows that writeConfig does not block.
TEST(WriteConfig, WhatIsNoRegularFileIsLeftAlone) {
    TempDir dir;
    std::filesystem::create_directory(dir / "folder");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((dir / "read-fifo").c_str(), 0600), 0);
    // A reader on the second FIFO: a write into it would reach that reader.
    int reader = open((dir / "read-fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    for (const char* name : {"folder", "fifo", "read-fifo"}) {
        PortSetting s;
        s.configPath = dir / name;
        s.portIndex = 1;
        writeConfig(s);
    }
    char byte;
    // With no data the non-blocking read gives 0 when no writer has the FIFO open and -1 when one
    // has; both mean that nothing was written.
    EXPECT_LE(read(reader, &byte, 1), 0) << "a byte went into the FIFO";
    close(reader);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder"));
    // Nothing may be left inside the folder either, such as a temporary file.
    EXPECT_TRUE(std::filesystem::is_empty(dir / "folder"));
    EXPECT_TRUE(std::filesystem::is_fifo(dir / "fifo"));
}

TEST(WriteConfig, WritesExactlySixteenBytes) {
    TempDir dir;
    PortSetting s;
    s.configPath = dir / "zevlon7.cfg";
    // Longer than the sixteen bytes to be written, so a write over the old content without
    // shortening it would leave a tail behind.
    writeFile(s.configPath, "an older and longer content of the file\r\n");
    s.portIndex = 2;
    writeConfig(s);
    EXPECT_EQ(readFile(s.configPath), "Soros port: COM3");

    PortSetting again;
    again.configPath = s.configPath;
    // Three ports are needed for COM3 to be accepted; with two, the same file would give badPort.
    again.portCount = 3;
    RecordingHost host;
    EXPECT_EQ(readConfig(again, host), ConfigRead::taken);
    EXPECT_EQ(again.portIndex, 2);
}

// Runs `f` in a child as a user whom permissions bind ("nobody" for the superuser).
void asSaver(const std::function<void()>& f) {
    pid_t pid = fork();
    if (pid == 0) {
        // Supplementary groups go first, then the group, then the user: each step needs the root
        // rights that the last one gives up. Groups kept from root could still grant access that
        // the test means to deny.
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
        // What `f` changes in memory is lost with the child, so callers must check its effect on
        // the file system.
        f();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

// A link named zevlon7.cfg, planted or left over, never leads the write into another file.
TEST(WriteConfig, ALinkIsReplacedByTheFileNeverFollowed) {
    // A followed symbolic link would overwrite the victim, a followed dangling one would create
    // its target, and a hard link shares the victim's content, so writing in place would change
    // both names.
    enum class Link { symbolic, dangling, hard };
    const struct {
        const char* what;
        Link link;
        // With 0555 no name in the folder can be added or replaced, so the link has to stay, and
        // writing through it instead is not allowed.
        mode_t folderMode;
        bool written;  // the name then holds the configuration; else it is left as it was
    } cases[] = {
        {"a symbolic link to a text file", Link::symbolic, 0755, true},
        {"a symbolic link to nothing", Link::dangling, 0755, true},
        {"a second name of a text file", Link::hard, 0755, true},
        {"a symbolic link in a folder that may not be written", Link::symbolic, 0555, false},
    };
    std::string text;
    for (int line = 0; line < 100; ++line) text += "line " + std::to_string(line) + " of a text that is no port\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir top;
        ASSERT_EQ(chmod(top.path().c_str(), 0755), 0);
        const std::string folder = top / "folder", elsewhere = top / "elsewhere";
        const std::string config = folder + "/zevlon7.cfg", victim = elsewhere + "/notes.txt";
        for (const std::string& d : {folder, elsewhere}) std::filesystem::create_directory(d);
        writeFile(victim, text);
        switch (c.link) {
        case Link::symbolic: std::filesystem::create_symlink(victim, config); break;
        case Link::dangling: std::filesystem::create_symlink(elsewhere + "/none.txt", config); break;
        case Link::hard: std::filesystem::create_hard_link(victim, config); break;
        }
        const uid_t saver = geteuid() == 0 ? 65534 : geteuid();
        // The saver owns the victim and may write it, so an unchanged text afterwards comes from
        // how writeConfig writes and not from a refused permission. lchown is used so that a link
        // itself changes hands, not its target.
        for (const std::string& p : {folder, elsewhere, victim}) ASSERT_EQ(lchown(p.c_str(), saver, saver), 0);
        ASSERT_EQ(lchown(config.c_str(), saver, saver), 0);
        // Set last, because a run without root could not create the link in a folder it may not
        // write.
        ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);

        // Run as a bound user because root would ignore the 0555 mode.
        asSaver([&] {
            PortSetting s;
            s.configPath = config;
            s.portIndex = 1;
            writeConfig(s);
        });

        // Makes the folder writable again so that a run without root can delete what is in it.
        chmod(folder.c_str(), 0755);
        EXPECT_EQ(readFile(victim), text) << "the file a link named was written";
        EXPECT_FALSE(std::filesystem::exists(elsewhere + "/none.txt"));
        // symlink_status looks at the name itself; following the link would report the victim's
        // type and hide that the link is still there. For a hard link the type is regular before
        // and after, so there the contents decide.
        auto type = std::filesystem::symlink_status(config).type();
        if (c.written) {
            EXPECT_EQ(type, std::filesystem::file_type::regular);
            EXPECT_EQ(readFile(config), "Soros port: COM2");
        } else {
            EXPECT_EQ(type, std::filesystem::file_type::symlink);
        }
        // The folder must hold the one configuration name, whether the write succeeded or was
        // refused.
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename());
        EXPECT_EQ(names, std::vector<std::string>{"zevlon7.cfg"}) << "a temporary was left";
    }
}

// The missing folder is not created, and writeConfig must return without throwing.
TEST(WriteConfig, AFailedWriteIsSilent) {
    TempDir dir;
    PortSetting s;
    s.configPath = dir / "missing-folder/zevlon7.cfg";
    s.portIndex = 1;
    writeConfig(s);
    EXPECT_FALSE(std::filesystem::exists(s.configPath));
}

TEST(MachinePortSetting, TakesThePortsFromTheVariable) {
    setenv("ZEVLON7_PORTS", "/tmp/unit-a:/tmp/unit-b:/tmp/unit-c", 1);
    PortSetting s = machinePortSetting();
    // Cleared as soon as the setting is built, so that later tests in this process do not inherit
    // the list.
    unsetenv("ZEVLON7_PORTS");
    EXPECT_EQ(s.portCount, 3);
    EXPECT_EQ(s.devices, (std::vector<std::string>{"/tmp/unit-a", "/tmp/unit-b", "/tmp/unit-c"}));
    // Until a configuration file is read the first port stands; the file's name is relative, so it
    // is looked for in the working directory.
    EXPECT_EQ(s.portIndex, 0);
    EXPECT_EQ(s.configPath, "zevlon7.cfg");
}
