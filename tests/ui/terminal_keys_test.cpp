// What each terminal type sends for its keys and mouse, read as the program reads it: the screen
// library with that type's description takes the bytes from a pipe, so no terminal is needed. The
// keys are those of the type's own description, and those the clients that set the type really send.
#include <curses.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/ui/client_keys.h"
#include "ui/curses_input.h"

namespace {
constexpr char endMark = 0x19;  // Ctrl+Y: sent after each case, so that its events are known to be all

// The screen library on a pipe, with the description of one terminal type, set up as the program
// sets up its own.
class PipeScreen {
public:
    explicit PipeScreen(const std::string& term) {
        if (pipe(fds) != 0) return;
        input = std::make_unique<TCursesInput>(fds[0]);
        out = std::fopen("/dev/null", "w");
        in = fdopen(fds[0], "r");
        screen = newterm(term.c_str(), out, in);
        if (!screen) return;
        set_term(screen);
        raw();
        noecho();
        nonl();
        TCursesInput::setUpScreen();
    }
    ~PipeScreen() {
        if (screen) {
            endwin();
            delscreen(screen);
        }
        if (in) std::fclose(in);
        if (out) std::fclose(out);
        close(fds[1]);
    }
    bool ok() const { return screen != nullptr; }

    std::string capability(const char* name) const {
        const char* s = tigetstr(name);
        return s && s != reinterpret_cast<const char*>(-1) ? s : "";
    }

    // The events of `bytes`. With `pause`, nothing follows them for a while, as when a key ends in a
    // way that only the wait for more decides (a lone Esc).
    std::vector<TEvent> events(const std::string& bytes, bool pause) {
        write(bytes);
        std::thread mark([&] {
            if (pause) std::this_thread::sleep_for(std::chrono::milliseconds(150));
            write(std::string(1, endMark));
        });
        std::vector<TEvent> got;
        for (;;) {
            TEvent e;
            TCursesInput::Read r = input->read(e, -1);
            if (r != TCursesInput::Read::event) {
                ADD_FAILURE() << "the read ended without an event";
                break;
            }
            if (e.what == evKeyDown && e.keyDown.keyCode == kbCtrlY) break;
            got.push_back(e);
        }
        mark.join();
        return got;
    }

private:
    int fds[2] = {-1, -1};
    FILE* out = nullptr;
    FILE* in = nullptr;
    SCREEN* screen = nullptr;
    std::unique_ptr<TCursesInput> input;  // made once the pipe it reads exists

    void write(const std::string& s) {
        ssize_t n = ::write(fds[1], s.data(), s.size());
        ASSERT_EQ(n, ssize_t(s.size()));
    }
};

std::string shown(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c == 0x1B) out += "ESC";
        else if (c >= 0x20 && c < 0x7F) out += char(c);
        else out += "\\x" + std::to_string(int(c));
    }
    return out;
}

class TerminalKeys : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        saved = std::setlocale(LC_CTYPE, nullptr);
        std::setlocale(LC_CTYPE, "C.UTF-8");
    }
    void TearDown() override { std::setlocale(LC_CTYPE, saved.c_str()); }
    std::string saved;
};

void expectEvents(const std::vector<TEvent>& got, const std::vector<ExpectedEvent>& expected) {
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        const ExpectedEvent& e = expected[i];
        EXPECT_EQ(got[i].what, e.what) << "event " << i;
        if (e.what == evKeyDown) {
            EXPECT_EQ(got[i].keyDown.keyCode, e.keyCode) << "event " << i;
            EXPECT_EQ(got[i].keyDown.charCode, e.charCode) << "event " << i;
            EXPECT_EQ(got[i].keyDown.controlKeyState, e.shift) << "event " << i;
        } else {
            EXPECT_EQ(got[i].mouse.where, e.where) << "event " << i;
            EXPECT_EQ(got[i].mouse.buttons, uchar(e.shift)) << "event " << i;
            EXPECT_EQ(got[i].mouse.wheel, e.wheel) << "event " << i;
        }
    }
}
}  // namespace

TEST_P(TerminalKeys, EachKeyInEveryFormIsOneEventAndEachClickADownAndUp) {
    PipeScreen s(GetParam());
    if (!s.ok()) GTEST_SKIP() << "no terminal description for " << GetParam() << " (package ncurses-term)";
    std::vector<KeyRow> rows;
    // The keys as the terminal type's own description has them.
    const std::pair<const char*, ExpectedEvent> described[] = {
        {"khome", keyOf(kbHome)},
        {"kend", keyOf(kbEnd)},
        {"kfnd", keyOf(kbHome)},
        {"kslt", keyOf(kbEnd)},
        {"kich1", keyOf(kbIns)},
        {"kdch1", keyOf(kbDel)},
        {"kpp", keyOf(kbPgUp)},
        {"knp", keyOf(kbPgDn)},
        {"kcuu1", keyOf(kbUp)},
        {"kcud1", keyOf(kbDown)},
        {"kcub1", keyOf(kbLeft)},
        {"kcuf1", keyOf(kbRight)},
        {"kcbt", keyOf(kbShiftTab, kbShift)},
        {"kf1", keyOf(kbF1)},
        {"kf2", keyOf(kbF2)},
        {"kf4", keyOf(kbF4)},
    };
    for (const auto& [cap, e] : described)
        if (std::string b = s.capability(cap); !b.empty()) rows.push_back({b, {e}});
    // Its F5 to F12, unless the description gives them to the keypad (vt100's "F10" is keypad 8).
    const std::pair<const char*, ushort> functionKeys[] = {
        {"kf5", kbF5}, {"kf6", kbF6}, {"kf10", kbF10}, {"kf11", kbF11}, {"kf12", kbF12}};
    for (const auto& [cap, code] : functionKeys)
        if (std::string b = s.capability(cap); !b.empty() && b.rfind("\033O", 0) != 0)
            rows.push_back({b, {keyOf(code)}});
    // What the clients that set this type really send.
    for (const TerminalClient& client : terminalClients())
        if (std::string(client.term) == GetParam()) rows.insert(rows.end(), client.rows.begin(), client.rows.end());
    for (const KeyRow& r : commonRows()) rows.push_back(r);
    for (const KeyRow& r : mouseRows(s.capability("kmous"))) rows.push_back(r);

    for (const KeyRow& row : rows) {
        SCOPED_TRACE(shown(row.bytes));
        expectEvents(s.events(row.bytes, row.pause), row.events);
    }
}

INSTANTIATE_TEST_SUITE_P(Types, TerminalKeys,
                         ::testing::Values("xterm-256color", "screen-256color", "linux", "vt100", "vt220", "putty",
                                           "rxvt-unicode-256color", "xterm-mono"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name;
                             for (char c : std::string(info.param)) name += std::isalnum((unsigned char)c) ? c : '_';
                             return name;
                         });
