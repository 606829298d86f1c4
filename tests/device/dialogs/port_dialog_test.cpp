/*
 * Checks the choice of the serial port from the dialog's look to the line that gets opened. The
 * first tests render the dialog itself; those on the fixture script the host's answers and then
 * compare the port setting, the indicator, the configuration file and the line, which have to
 * agree. Pseudo-terminals stand in for serial devices, so opening a port really happens. The last
 * tests go through start-up, where the file is read first and the question comes only if its port
 * cannot be taken.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "device/dialogs/port_dialog.h"
#include "device/port_line.h"
#include "tests/support/scripted_host.h"
#include "tests/support/shared_files.h"
#include "tests/support/test_files.h"
#include "ui/text.h"

namespace {

const std::string portTitle = "Soros port";

// The dialog's own cells out of a rendered or recorded screen.
std::vector<std::u32string> region(const std::vector<std::string>& screen, int left, int top, int width, int height) {
    // Rows are cut after decoding, so `left` and `width` count characters. Frame and accented
    // characters take several bytes in UTF-8, and cutting the bytes would shift the columns or
    // split a character.
    std::vector<std::u32string> rows;
    for (int y = top; y < top + height; ++y)
        rows.push_back(fromUtf8(screen[size_t(y)]).substr(size_t(left), size_t(width)));
    return rows;
}

TRadioButtons* radioOf(TDialog& d) {
    for (TView* v : d.subviews)
        if (auto* r = dynamic_cast<TRadioButtons*>(v)) return r;
    return nullptr;
}

// A pseudo-terminal whose `device` path can be opened like a serial port. The master stays open as
// long as the object lives, since closing it hangs up the other end; a test therefore keeps its
// Pty objects until its last check of the line.
struct Pty {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    std::string device;
    Pty() {
        // The device behind the master can be opened only after it has been granted and unlocked.
        grantpt(master);
        unlockpt(master);
        device = ptsname(master);
    }
    ~Pty() { close(master); }
};

}  // namespace

TEST(PortDialog, TwoPortsLookAsOnTheStartScreen) {
    SKIP_WITHOUT_SHARED_FILES();
    TDialog* dialog = portDialog(2);
    std::vector<std::string> screen = renderLines(*dialog);
    std::vector<std::string> fixture = referenceScreen("port-2.txt");
    ASSERT_GE(fixture.size(), 25u);
    // Drawn centred on the screen as on the desktop (rows 1 to 23): column 29, row 8.
    EXPECT_EQ(region(screen, 29, 8, 22, 9), region(fixture, 29, 8, 22, 9));
    TObject::destroy(dialog);
}

TEST(PortDialog, SizeAndItemsFollowThePortCount) {
    // The height and the list grow with the count even past four, but the items stop there: for 7
    // ports the dialog is 14 rows high and the list 7, with 4 items.
    for (int n = 2; n <= 7; ++n) {
        TDialog* dialog = portDialog(n);
        EXPECT_EQ(dialog->size.x, 22) << n;
        EXPECT_EQ(dialog->size.y, n + 7) << n;
        TRadioButtons* ports = radioOf(*dialog);
        ASSERT_NE(ports, nullptr);
        EXPECT_EQ(ports->strings.size(), size_t(std::min(n, 4))) << n;
        EXPECT_EQ(ports->size.y, n);
        EXPECT_EQ(dialog->current, ports);  // the list has the focus
        EXPECT_EQ(dialog->flags, 0);
        EXPECT_EQ(dialog->options & ofCentered, ofCentered);
        TObject::destroy(dialog);
    }
    TDialog* four = portDialog(4);
    std::vector<std::string> screen = renderLines(*four);
    // Eleven rows centred on desktop rows 1 to 23 start at 1 + (23 - 11) / 2 = 7, and the first
    // item stands three rows below that.
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(screen[size_t(7 + 3 + i)].find("COM " + std::to_string(i + 1)), std::string::npos) << i;
    TObject::destroy(four);
}

class ChoosePort : public testing::Test {
protected:
    ChoosePort() {
        // The configuration goes to a temporary directory of the test's own, so what one test
        // writes is not read by another.
        setting.configPath = dir / "zevlon7.cfg";
        choice.showIndicator = [this](std::string_view t) { indicator = t; };
    }
    TempDir dir;
    PortSetting setting;
    PortChoice choice;
    std::string indicator;
    ScriptedHost host;
    PortLine line;
};

TEST_F(ChoosePort, TheDialogPresetsTheCurrentPortAndOkTakesTheChoice) {
    Pty com1, com2;
    setting.devices = {com1.device, com2.device};
    setting.portCount = 2;
    setting.portIndex = 1;
    // The scripted answer: the dialog's title, the command that ends it and the data it leaves.
    // The data is a 16-bit index, low byte first, so {0, 0} picks COM1.
    host.steps.push_back({portTitle, cmOK, writeBlock({0, 0})});
    choosePort(setting, choice, host, line);
    ASSERT_EQ(host.dialogs.size(), 1u);
    // The recorded block is what the dialog was given, before the script's answer: {1, 0} is the
    // preset index 1.
    EXPECT_EQ(host.dialogs[0].block, (std::vector<uint8_t>{1, 0}));
    EXPECT_EQ(setting.portIndex, 0);
    EXPECT_EQ(indicator, "COM1");
    EXPECT_EQ(readFile(setting.configPath), "Soros port: COM1");
    EXPECT_TRUE(line.isOpen());
    EXPECT_EQ(line.portName(), com1.device);
}

TEST_F(ChoosePort, EscKeepsThePortAndStillRewritesTheFile) {
    Pty com1, com2;
    setting.devices = {com1.device, com2.device};
    setting.portCount = 2;
    setting.portIndex = 1;
    writeFile(setting.configPath, "garbage");
    // The cancelled dialog leaves COM1 in its data too, so keeping index 1 shows that the data is
    // ignored unless the command is cmOK.
    host.steps.push_back({portTitle, cmCancel, writeBlock({0, 0})});
    choosePort(setting, choice, host, line);
    EXPECT_EQ(setting.portIndex, 1);
    EXPECT_EQ(indicator, "COM2");
    EXPECT_EQ(readFile(setting.configPath), "Soros port: COM2");
    EXPECT_EQ(line.portName(), com2.device);
}

TEST_F(ChoosePort, OneOrNoPortTakesCom1WithoutAsking) {
    for (int16_t count : {0, 1}) {
        setting.portCount = count;
        // Starts from a port other than COM1, so the checks show that the index is reset and not
        // merely left alone. No step is scripted, as no dialog may come up.
        setting.portIndex = 2;
        choosePort(setting, choice, host, line);
        EXPECT_TRUE(host.dialogs.empty());
        EXPECT_EQ(setting.portIndex, 0);
        EXPECT_EQ(indicator, "COM1");
        EXPECT_EQ(readFile(setting.configPath), "Soros port: COM1");
        EXPECT_FALSE(line.isOpen());  // no device behind COM1: transfers fail with their message
    }
}

TEST_F(ChoosePort, StartingWithoutAFileAsksAndRemembers) {
    Pty com1, com2;
    setting.devices = {com1.device, com2.device};
    setting.portCount = 2;
    ASSERT_EQ(readConfig(setting, host), ConfigRead::missing);
    host.steps.push_back({portTitle, cmOK, writeBlock({1, 0})});
    choosePort(setting, choice, host, line);
    // The one message comes from readConfig finding no file; choosePort adds none.
    ASSERT_EQ(host.messages.size(), 1u);
    ASSERT_EQ(host.dialogs.size(), 1u);
    EXPECT_EQ(host.dialogs[0].block, (std::vector<uint8_t>{0, 0}));
    EXPECT_NE(host.dialogs[0].screen[11].find("(•) COM 1"), std::string::npos);
    EXPECT_EQ(readFile(setting.configPath), "Soros port: COM2");

    // Reads the file back as the next start would. COM2 is within the count of two and is taken,
    // unlike COM3 in the test below.
    PortSetting next;
    next.configPath = setting.configPath;
    next.portCount = 2;
    EXPECT_EQ(readConfig(next, host), ConfigRead::taken);
    EXPECT_EQ(next.portIndex, 1);
}

TEST_F(ChoosePort, APortBeyondTheCountIsPresetUnmarkedAndKeptOnOk) {
    setting.portCount = 2;
    writeFile(setting.configPath, "Soros port: COM3");
    ASSERT_EQ(readConfig(setting, host), ConfigRead::badPort);
    // This step carries no data, so OK is pressed on the preset as it stands.
    host.steps.push_back({portTitle, cmOK});
    choosePort(setting, choice, host, line);
    ASSERT_EQ(host.dialogs.size(), 1u);
    // Index 2 has no item among two ports, so neither button is marked, and OK hands the same 2
    // back.
    EXPECT_EQ(host.dialogs[0].block, (std::vector<uint8_t>{2, 0}));
    EXPECT_NE(host.dialogs[0].screen[11].find("( ) COM 1"), std::string::npos);
    EXPECT_NE(host.dialogs[0].screen[12].find("( ) COM 2"), std::string::npos);
    EXPECT_EQ(setting.portIndex, 2);
    EXPECT_EQ(indicator, "COM3");
    EXPECT_EQ(readFile(setting.configPath), "Soros port: COM3");
}

TEST(ApplyPort, ShowsTheIndicator) {
    for (int16_t i = 0; i < 4; ++i) {
        PortSetting setting;
        PortChoice choice;
        std::string shown;
        choice.showIndicator = [&](std::string_view t) { shown = t; };
        setting.portIndex = i;
        applyPort(setting, choice);
        EXPECT_EQ(shown, "COM" + std::to_string(i + 1));
    }
}

// Start-up: the port the file names is taken without a word; else the message and the choice.
TEST_F(ChoosePort, AtStartUpThePortTheFileNamesIsAppliedWithoutAsking) {
    Pty com1, com2;
    setting.devices = {com1.device, com2.device};
    setting.portCount = 2;
    writeFile(setting.configPath, "Soros port: COM2");
    // Unlike the tests above, this one does not call readConfig itself: settlePort reads the file
    // before it decides whether to ask.
    settlePort(setting, choice, host, line);
    EXPECT_TRUE(host.dialogs.empty());
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(setting.portIndex, 1);
    EXPECT_EQ(indicator, "COM2");
    EXPECT_EQ(line.portName(), com2.device);
    EXPECT_TRUE(line.isOpen());
}

TEST_F(ChoosePort, AtStartUpABadPortIsToldThenChosenAppliedAndOpened) {
    Pty com1, com2;
    setting.devices = {com1.device, com2.device};
    setting.portCount = 2;
    writeFile(setting.configPath, "Soros port: COM3");
    host.steps.push_back({portTitle, cmOK, writeBlock({0, 0})});
    settlePort(setting, choice, host, line);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, badPortText);
    ASSERT_EQ(host.dialogs.size(), 1u);
    // The refused COM3 is still the preset, as index 2; the scripted answer then replaces it with
    // COM1.
    EXPECT_EQ(host.dialogs[0].block, (std::vector<uint8_t>{2, 0}));
    EXPECT_EQ(setting.portIndex, 0);
    EXPECT_EQ(indicator, "COM1");
    EXPECT_EQ(readFile(setting.configPath), "Soros port: COM1");
    EXPECT_EQ(line.portName(), com1.device);
    EXPECT_TRUE(line.isOpen());
}
