#include "ui/terminal.h"

#include <curses.h>
#include <poll.h>
#include <signal.h>
#include <term.h>
#include <cerrno>
#undef buttons  // a terminfo name that clashes with the mouse event's field
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

#include "ui/keys.h"
#include "ui/text.h"

namespace {
// The terminal whose modes the screen library changed (-1 for none) and its modes from before.
int screenFd = -1;
struct termios savedTermios;
char resetSequence[512];
size_t resetLength = 0;

void appendReset(const char* s) {
    if (!s || s == (char*)-1) return;
    size_t n = std::strlen(s);
    if (resetLength + n >= sizeof resetSequence) return;
    std::memcpy(resetSequence + resetLength, s, n);
    resetLength += n;
}

// PC colour numbers to curses colour numbers.
constexpr short pcToCurses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                 COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
bool sixteenColors = false;
constexpr int altKeyBase = KEY_MAX + 1;
// A press and its release read together come as one click: the release waits here for the next read.
TEvent pendingRelease;
bool releasePending = false;

bool sameModes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// After a read that gave no key: whether the input has ended (end of file, a closed pipe, a terminal
// gone away or no longer readable by this process) rather than merely given bytes that make no key.
// Waits for the input first, so that a loop around it cannot spin.
bool inputEnded(int readError) {
    if (readError == EIO) return true;
    pollfd p{STDIN_FILENO, POLLIN, 0};
    if (poll(&p, 1, -1) < 0) return errno != EINTR;
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) return true;
    // A terminal that is readable holds the bytes of the next read; anything else that is readable
    // just after a read that gave nothing is at its end (a file, /dev/null).
    return !isatty(STDIN_FILENO);
}

long long nowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000LL + t.tv_nsec / 1000000;
}
}  // namespace

TCursesTerminal::TCursesTerminal() {
    // The screen's terminal need not be standard input: the one to give back is whichever of the
    // standard descriptors the set-up below changes.
    termios before[3];
    bool isTerminal[3];
    for (int fd = 0; fd < 3; ++fd) isTerminal[fd] = tcgetattr(fd, &before[fd]) == 0;
    set_escdelay(25);
    initscr();
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    meta(stdscr, TRUE);
    intrflush(stdscr, FALSE);
    leaveok(stdscr, FALSE);
    if (has_colors()) {
        start_color();
        colors = true;
        sixteenColors = COLORS >= 16 && COLOR_PAIRS > 128;
        if (sixteenColors) {
            for (int bg = 0; bg < 8; ++bg)
                for (int fg = 0; fg < 16; ++fg)
                    init_pair(short(1 + bg * 16 + fg), short(pcToCurses[fg & 7] + (fg & 8)), pcToCurses[bg]);
        } else {
            assume_default_colors(COLOR_BLACK, COLOR_BLACK);
            for (int bg = 0; bg < 8; ++bg)
                for (int fg = 0; fg < 8; ++fg)
                    if (bg * 8 + fg > 0) init_pair(short(bg * 8 + fg), pcToCurses[fg], pcToCurses[bg]);
        }
    }
    // Alt with a letter arrives as Esc and the letter: let the key reader tell it from Esc alone.
    for (int c = 'a'; c <= 'z'; ++c) {
        char seq[3] = {'\033', char(c), 0};
        define_key(seq, altKeyBase + c);
        seq[1] = char(c - 'a' + 'A');
        define_key(seq, altKeyBase + c);
    }
    mousemask(ALL_MOUSE_EVENTS | REPORT_MOUSE_POSITION, nullptr);
    mouseinterval(0);
    curs_set(0);
    appendReset("\033[?1003l\033[?1002l\033[?1000l\033[?1006l");
    appendReset(tigetstr("sgr0"));
    appendReset(tigetstr("cnorm"));
    appendReset(tigetstr("rmkx"));
    appendReset(tigetstr("rmcup"));
    for (int fd = 0; fd < 3 && screenFd < 0; ++fd) {
        termios now;
        if (isTerminal[fd] && tcgetattr(fd, &now) == 0 && !sameModes(now, before[fd])) {
            screenFd = fd;
            savedTermios = before[fd];
        }
    }
}

TCursesTerminal::~TCursesTerminal() {
    mousemask(0, nullptr);
    curs_set(1);
    endwin();
    // Given back: a signal from now on has nothing to restore.
    screenFd = -1;
    resetLength = 0;
}

void TCursesTerminal::restoreForSignal() {
    if (resetLength) {
        ssize_t r = write(STDOUT_FILENO, resetSequence, resetLength);
        (void)r;
    }
    if (screenFd >= 0) tcsetattr(screenFd, TCSANOW, &savedTermios);
}

TPoint TCursesTerminal::screenSize() const { return {COLS, LINES}; }

int TCursesTerminal::pairFor(uchar attr) const {
    int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
    return sixteenColors ? 1 + bg * 16 + fg : bg * 8 + (fg & 7);
}

void TCursesTerminal::flush(const TScreenBuffer& buffer) {
    int w = std::min(buffer.width(), COLS), h = std::min(buffer.height(), LINES);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const TCell& c = buffer.at(x, y);
            wchar_t wc[2] = {wchar_t(c.ch == 0 ? U' ' : c.ch), 0};
            if (c.ch == U'\u00A0') wc[0] = L' ';
            attr_t a = A_NORMAL;
            short pair = 0;
            if (colors) {
                pair = short(pairFor(c.attr));
                if (!sixteenColors && (c.attr & 0x08)) a |= A_BOLD;
            } else {
                // Without colour: light backgrounds show reversed, bright foregrounds bold.
                if ((c.attr & 0x70) == 0x70) a |= A_REVERSE;
                if (c.attr & 0x08) a |= A_BOLD;
            }
            cchar_t cc;
            setcchar(&cc, wc, a, pair, nullptr);
            mvadd_wch(y, x, &cc);
        }
    }
    if (buffer.cursorVisible && buffer.cursor.x < w && buffer.cursor.y < h) {
        move(buffer.cursor.y, buffer.cursor.x);
        curs_set(buffer.cursorBlock ? 2 : 1);
    } else {
        curs_set(0);
    }
    refresh();
}

bool TCursesTerminal::translateMouse(TEvent& event) {
    MEVENT me;
    if (getmouse(&me) != OK) return false;
    static long long lastPress = 0;
    static TPoint lastWhere;
    event.mouse.where = {me.x, me.y};
    struct Map {
        mmask_t pressed, released, clicked;
        uchar button;
    };
    const Map maps[] = {{BUTTON1_PRESSED, BUTTON1_RELEASED, BUTTON1_CLICKED, mbLeftButton},
                        {BUTTON3_PRESSED, BUTTON3_RELEASED, BUTTON3_CLICKED, mbRightButton},
                        {BUTTON2_PRESSED, BUTTON2_RELEASED, BUTTON2_CLICKED, mbMiddleButton}};
    for (const Map& m : maps) {
        if (me.bstate & (m.pressed | m.clicked)) {
            heldButtons |= m.button;
            event.what = evMouseDown;
            event.mouse.buttons = heldButtons;
            long long t = nowMs();
            event.mouse.doubleClick = m.button == mbLeftButton && heldButtons == mbLeftButton && t - lastPress < 300 &&
                                      lastWhere == event.mouse.where;
            if (m.button == mbLeftButton) {
                lastPress = event.mouse.doubleClick ? 0 : t;
                lastWhere = event.mouse.where;
            }
            if (me.bstate & m.clicked) {
                pendingRelease = event;
                pendingRelease.what = evMouseUp;
                pendingRelease.mouse.doubleClick = false;
                heldButtons &= uchar(~m.button);
                pendingRelease.mouse.buttons = heldButtons;
                releasePending = true;
            }
            return true;
        }
    }
    // A release may name several buttons at once (the old mouse reports do not say which one): all go up.
    bool released = false;
    for (const Map& m : maps) {
        if (me.bstate & m.released) {
            heldButtons &= uchar(~m.button);
            released = true;
        }
    }
    if (released) {
        event.what = evMouseUp;
        event.mouse.buttons = heldButtons;
        return true;
    }
    if ((me.bstate & REPORT_MOUSE_POSITION) && heldButtons) {
        event.what = evMouseMove;
        event.mouse.buttons = heldButtons;
        return true;
    }
    return false;
}

bool TCursesTerminal::translateKey(int status, wint_t ch, TEvent& event) {
    event.what = evKeyDown;
    KeyDownEvent& k = event.keyDown;
    k = KeyDownEvent{};
    if (status == KEY_CODE_YES) {
        switch (ch) {
        case KEY_MOUSE: return translateMouse(event);
        case KEY_UP: k.keyCode = kbUp; return true;
        case KEY_DOWN: k.keyCode = kbDown; return true;
        case KEY_LEFT: k.keyCode = kbLeft; return true;
        case KEY_RIGHT: k.keyCode = kbRight; return true;
        case KEY_SLEFT:
            k.keyCode = kbLeft;
            k.controlKeyState = kbShift;
            return true;
        case KEY_SRIGHT:
            k.keyCode = kbRight;
            k.controlKeyState = kbShift;
            return true;
        case KEY_HOME: k.keyCode = kbHome; return true;
        case KEY_END: k.keyCode = kbEnd; return true;
        case KEY_SHOME:
            k.keyCode = kbHome;
            k.controlKeyState = kbShift;
            return true;
        case KEY_SEND:
            k.keyCode = kbEnd;
            k.controlKeyState = kbShift;
            return true;
        case KEY_PPAGE: k.keyCode = kbPgUp; return true;
        case KEY_NPAGE: k.keyCode = kbPgDn; return true;
        case KEY_IC: k.keyCode = kbIns; return true;
        case KEY_DC: k.keyCode = kbDel; return true;
        case KEY_BACKSPACE: k.keyCode = kbBack; return true;
        case KEY_ENTER: k.keyCode = kbEnter; return true;
        case KEY_BTAB:
            k.keyCode = kbShiftTab;
            k.controlKeyState = kbShift;
            return true;
        case KEY_RESIZE: return false;
        default:
            if (ch >= wint_t(altKeyBase + 'a') && ch <= wint_t(altKeyBase + 'z')) {
                k.keyCode = getAltCode(char32_t(ch - altKeyBase));
                k.controlKeyState = kbAltShift;
                return true;
            }
            if (ch >= KEY_F(1) && ch <= KEY_F(10)) {
                k.keyCode = ushort(kbF1 + ((ch - KEY_F(1)) << 8));
                return true;
            }
            if (const char* name = keyname(int(ch))) {
                if (!std::strcmp(name, "kLFT5")) {
                    k.keyCode = kbCtrlLeft;
                    return true;
                }
                if (!std::strcmp(name, "kRIT5")) {
                    k.keyCode = kbCtrlRight;
                    return true;
                }
            }
            return false;
        }
    }
    switch (ch) {
    case 27: k.keyCode = kbEsc; return true;
    case '\r':
    case '\n': k.keyCode = kbEnter; return true;
    case '\t': k.keyCode = kbTab; return true;
    case 127:
    case 8: k.keyCode = kbBack; return true;
    case 25: k.keyCode = kbCtrlY; return true;
    default:
        if (ch < 32) return false;
        int b = unicodeToCp437(char32_t(ch));
        k.keyCode = ushort(b > 0 ? b : 0);
        if (ch == ' ') k.keyCode = kbSpace;
        k.charCode = char32_t(ch);
        return true;
    }
}

void TCursesTerminal::readEvent(TEvent& event) {
    if (releasePending) {
        releasePending = false;
        event = pendingRelease;
        return;
    }
    for (;;) {
        wint_t ch;
        errno = 0;
        int r = wget_wch(stdscr, &ch);
        if (r == ERR) {
            if (errno == EINTR || !inputEnded(errno)) continue;
            // Input that has ended ends the program as a hang-up does. Should the program go on
            // all the same, it waits here for signals: there is no key to come.
            raise(SIGHUP);
            pause();
            continue;
        }
        if (translateKey(r, ch, event)) return;
    }
}
