// What each terminal type sends for its keys and mouse, read as the program reads it: the screen
// library with that type's description takes the bytes from a pipe, so no terminal is needed.
#include <curses.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "ui/curses_input.h"

namespace {
constexpr char endMark = 0x19;  // Ctrl+Y: sent after each case, so that its events are known to be all

// The screen library on a pipe, with the description of one terminal type.
class PipeScreen {
public:
    explicit PipeScreen(const std::string& term) {
        if (pipe(fds) != 0) return;
        out = std::fopen("/dev/null", "w");
        in = fdopen(fds[0], "r");
        screen = newterm(term.c_str(), out, in);
        if (!screen) return;
        set_term(screen);
        raw();
        noecho();
        nonl();
        keypad(stdscr, TRUE);
        meta(stdscr, TRUE);
        mousemask(ALL_MOUSE_EVENTS | REPORT_MOUSE_POSITION, nullptr);
        mouseinterval(0);
        set_escdelay(TCursesInput::sequenceWaitMs);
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
            TCursesInput::Read r = input.read(e);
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
    TCursesInput input{fds[0]};

    void write(const std::string& s) {
        ssize_t n = ::write(fds[1], s.data(), s.size());
        ASSERT_EQ(n, ssize_t(s.size()));
    }
};

struct Expected {
    ushort what = evKeyDown;
    ushort keyCode = 0;
    char32_t charCode = 0;
    ushort shift = 0;
    TPoint where;
};

Expected key(ushort code, ushort shift = 0) { return {evKeyDown, code, 0, shift, {}}; }

std::string shown(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c == 0x1B) out += "ESC";
        else if (c >= 0x20 && c < 0x7F) out += char(c);
        else out += "\\x" + std::to_string(int(c));
    }
    return out;
}

struct Row {
    std::string bytes;
    std::vector<Expected> events;
    bool pause = false;
};

class TerminalKeys : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        saved = std::setlocale(LC_CTYPE, nullptr);
        std::setlocale(LC_CTYPE, "C.UTF-8");
    }
    void TearDown() override { std::setlocale(LC_CTYPE, saved.c_str()); }
    std::string saved;
};
}  // namespace

TEST_P(TerminalKeys, EachKeyInEveryFormIsOneEventAndEachClickADownAndUp) {
    PipeScreen s(GetParam());
    ASSERT_TRUE(s.ok()) << "no terminal description for " << GetParam();
    std::vector<Row> rows;
    // The keys as the terminal type's own description has them.
    const std::pair<const char*, Expected> described[] = {
        {"khome", key(kbHome)},
        {"kend", key(kbEnd)},
        {"kich1", key(kbIns)},
        {"kdch1", key(kbDel)},
        {"kpp", key(kbPgUp)},
        {"knp", key(kbPgDn)},
        {"kcuu1", key(kbUp)},
        {"kcud1", key(kbDown)},
        {"kcub1", key(kbLeft)},
        {"kcuf1", key(kbRight)},
        {"kcbt", key(kbShiftTab, kbShift)},
        {"kf1", key(kbF1)},
        {"kf2", key(kbF2)},
        {"kf5", key(kbF5)},
        {"kf10", key(kbF10)},
        {"kf11", key(kbF11)},
        {"kf12", key(kbF12)},
    };
    for (const auto& [cap, e] : described)
        if (std::string b = s.capability(cap); !b.empty()) rows.push_back({b, {e}});
    // The same keys in the forms other terminals send, which the description may not have.
    const Row otherForms[] = {
        {"\033[1~", {key(kbHome)}},
        {"\033[4~", {key(kbEnd)}},
        {"\033[H", {key(kbHome)}},
        {"\033[F", {key(kbEnd)}},
        {"\033OH", {key(kbHome)}},
        {"\033OF", {key(kbEnd)}},
        {"\033[7~", {key(kbHome)}},
        {"\033[8~", {key(kbEnd)}},
        {"\033[2~", {key(kbIns)}},
        {"\033[3~", {key(kbDel)}},
        {"\033[5~", {key(kbPgUp)}},
        {"\033[6~", {key(kbPgDn)}},
        {"\033OP", {key(kbF1)}},
        {"\033[11~", {key(kbF1)}},
        {"\033[[A", {key(kbF1)}},
        {"\033OS", {key(kbF4)}},
        {"\033[14~", {key(kbF4)}},
        {"\033[[D", {key(kbF4)}},
        {"\033[21~", {key(kbF10)}},
        {"\033[24~", {key(kbF12)}},
        {"\033[A", {key(kbUp)}},
        {"\033OB", {key(kbDown)}},
        {"\033[D", {key(kbLeft)}},
        {"\033OC", {key(kbRight)}},
        {"\033[1;5H", {key(kbCtrlHome, kbCtrlShift)}},
        {"\033[1;2D", {key(kbLeft, kbShift)}},
        {"\033[7$", {key(kbHome, kbShift)}},
    };
    rows.insert(rows.end(), std::begin(otherForms), std::end(otherForms));
    // Alt, a lone Esc, a stray byte, a sequence of no key.
    rows.push_back({"\033<", {key(getAltCode('<'), kbAltShift)}});
    rows.push_back({"\033>", {key(getAltCode('>'), kbAltShift)}});
    rows.push_back({"\033s", {key(kbAltS, kbAltShift)}});
    rows.push_back({"\033", {key(kbEsc)}, true});
    rows.push_back({"\xf5" + s.capability("kf10"), {key(kbF10)}});
    rows.push_back({"\xf5\033", {key(kbEsc)}, true});
    rows.push_back({"\033[200~a", {{evKeyDown, 'a', U'a', 0, {}}}});
    // A left click at column 4, row 2, as the terminal type reports it.
    std::string mouse = s.capability("kmous");
    std::string press, release;
    if (mouse == "\033[<") {
        press = "\033[<0;5;3M";
        release = "\033[<0;5;3m";
    } else if (mouse == "\033[M") {
        press = std::string("\033[M") + char(32) + char(33 + 4) + char(33 + 2);
        release = std::string("\033[M") + char(35) + char(33 + 4) + char(33 + 2);
    }
    if (!press.empty())
        rows.push_back({press + release, {{evMouseDown, 0, 0, mbLeftButton, {4, 2}}, {evMouseUp, 0, 0, 0, {4, 2}}}});

    for (const Row& row : rows) {
        SCOPED_TRACE(shown(row.bytes));
        std::vector<TEvent> got = s.events(row.bytes, row.pause);
        ASSERT_EQ(got.size(), row.events.size());
        for (size_t i = 0; i < got.size(); ++i) {
            const Expected& e = row.events[i];
            EXPECT_EQ(got[i].what, e.what);
            if (e.what == evKeyDown) {
                EXPECT_EQ(got[i].keyDown.keyCode, e.keyCode);
                EXPECT_EQ(got[i].keyDown.charCode, e.charCode);
                EXPECT_EQ(got[i].keyDown.controlKeyState, e.shift);
            } else {
                EXPECT_EQ(got[i].mouse.where, e.where);
                EXPECT_EQ(got[i].mouse.buttons, uchar(e.shift));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Types, TerminalKeys, ::testing::Values("xterm-256color", "screen-256color", "linux"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             return name.substr(0, name.find('-'));
                         });
