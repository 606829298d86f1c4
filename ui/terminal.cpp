#include "ui/terminal.h"

#include <curses.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cwchar>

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

bool sameModes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// A signal that changes the terminal wakes the input's wait through this pipe: it cannot come unseen
// between a look at the flags below and the start of the wait.
int wakePipe[2] = {-1, -1};
void wake() {
    if (wakePipe[1] < 0) return;
    const int savedErrno = errno;
    ssize_t r = write(wakePipe[1], "w", 1);
    (void)r;
    errno = savedErrno;
}
int openWakePipe() {
    if (wakePipe[0] < 0 && pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) wakePipe[0] = wakePipe[1] = -1;
    return wakePipe[0];
}

// A job stopped and continued finds its screen as others left it (a shell's lines, its own terminal
// settings, maybe a new size): the next read draws it again whole.
volatile sig_atomic_t continued = 0;
struct sigaction savedContinueAction;
void onContinue(int) {
    continued = 1;
    wake();
}

// The window's size changed. The program follows the terminal's own size, never $LINES and $COLUMNS.
volatile sig_atomic_t resized = 0;
struct sigaction savedResizeAction;
void onResize(int) {
    resized = 1;
    wake();
}

}  // namespace

TCursesTerminal::TCursesTerminal() : input(STDIN_FILENO, openWakePipe()) {
    // The screen's terminal need not be standard input: the one to give back is whichever of the
    // standard descriptors the set-up below changes.
    termios before[3];
    bool isTerminal[3];
    for (int fd = 0; fd < 3; ++fd) isTerminal[fd] = tcgetattr(fd, &before[fd]) == 0;
    // Installed before the library starts, so that it keeps its own handler out.
    struct sigaction resize {};
    resize.sa_handler = onResize;
    sigemptyset(&resize.sa_mask);
    sigaction(SIGWINCH, &resize, &savedResizeAction);
    use_env(FALSE);
    use_tioctl(TRUE);
    initscr();
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    leaveok(stdscr, FALSE);
    // The screen is always drawn whole, also when a key is already waiting.
    typeahead(-1);
    utf8 = localeIsUtf8();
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
    TCursesInput::setUpScreen();
    curs_set(0);
    appendReset("\033[?1003l\033[?1002l\033[?1000l\033[?1006l\033[?2004l");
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
    struct sigaction sa {};
    sa.sa_handler = onContinue;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGCONT, &sa, &savedContinueAction);
}

TCursesTerminal::~TCursesTerminal() {
    sigaction(SIGCONT, &savedContinueAction, nullptr);
    sigaction(SIGWINCH, &savedResizeAction, nullptr);
    TCursesInput::endOnScreen();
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

const TGlyph& TCursesTerminal::glyphFor(char32_t c) {
    auto it = glyphs.find(c);
    if (it == glyphs.end()) {
        // A character the locale draws wider or narrower than its cells would move every column after
        // it: it is shown by its stand-in.
        it = glyphs.emplace(c, fallbackGlyph(c, localeDrawsInItsCells)).first;
    }
    return it->second;
}

void TCursesTerminal::putCell(int x, int y, char32_t ch, uchar attr, bool lineDrawing, const TCell::Marks& marks) {
    attr_t a = A_NORMAL;
    short pair = 0;
    if (colors) {
        pair = short(pairFor(attr));
        if (!sixteenColors && (attr & 0x08)) a |= A_BOLD;
    } else {
        // Without colour: light backgrounds show reversed, bright foregrounds bold.
        if ((attr & 0x70) == 0x70) a |= A_REVERSE;
        if (attr & 0x08) a |= A_BOLD;
    }
    if (lineDrawing) {
        mvaddch(y, x, NCURSES_ACS(char(ch)) | a | COLOR_PAIR(pair));
        return;
    }
    // The character with the combining marks over it, as one cell of the library; the marks end at
    // their first 0.
    const wchar_t wc[] = {wchar_t(ch), wchar_t(marks[0]), wchar_t(marks[1]), 0};
    cchar_t cc;
    setcchar(&cc, wc, a, pair, nullptr);
    mvadd_wch(y, x, &cc);
}

void TCursesTerminal::flush(const TScreenBuffer& buffer) {
    int w = std::min(buffer.width(), COLS), h = std::min(buffer.height(), LINES);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const TCell& c = buffer.at(x, y);
            // The right half of a double-width character is drawn with its left half.
            if (c.isTail()) continue;
            char32_t ch = c.ch == 0 || c.ch == U'\u00A0' ? U' ' : c.ch;
            // A control character never reaches the terminal as one.
            if (ch < 0x20 || (ch >= 0x7F && ch < 0xA0)) ch = U' ';
            bool wide = x + 1 < w && buffer.at(x + 1, y).isTail();
            if (!utf8) {
                const TGlyph& g = glyphFor(ch);
                putCell(x, y, g.ch, c.attr, g.kind == TGlyph::lineDrawing);
                // A stand-in takes one cell: a blank keeps the columns after it in place.
                if (wide && !(g.kind == TGlyph::character && g.ch == ch)) putCell(x + 1, y, U' ', c.attr, false);
                continue;
            }
            // A character that takes no cell of its own (a control) would leave its cell as it was.
            if (wcwidth(wchar_t(ch)) <= 0) {
                putCell(x, y, U' ', c.attr, false);
                continue;
            }
            putCell(x, y, ch, c.attr, false, c.marks);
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

bool TCursesTerminal::takeChanges() {
    bool changed = false;
    if (continued) {
        // Leaving the screen and coming back sets the terminal up again and draws everything.
        continued = 0;
        endwin();
        refresh();
        changed = true;
        // The size may have changed while the job was stopped, with the signal gone to another job.
        resized = 1;
    }
    if (resized) {
        resized = 0;
        followTerminalSize();
        clearok(curscr, TRUE);
        changed = true;
    }
    return changed;
}

bool TCursesTerminal::followTerminalSize() {
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 && ioctl(STDIN_FILENO, TIOCGWINSZ, &ws) != 0) return false;
    if (ws.ws_row == 0 || ws.ws_col == 0 || (ws.ws_row == LINES && ws.ws_col == COLS)) return false;
    return resize_term(ws.ws_row, ws.ws_col) == OK;
}

void TCursesTerminal::repaintAll() { clearok(curscr, TRUE); }

void TCursesTerminal::readEvent(TEvent& event) {
    for (;;) {
        if (takeChanges()) {
            event = TEvent{};
            return;
        }
        switch (input.read(event)) {
        case TCursesInput::Read::event: return;
        case TCursesInput::Read::resized:
            clearok(curscr, TRUE);
            event = TEvent{};
            return;
        case TCursesInput::Read::interrupted: break;
        case TCursesInput::Read::ended: endOfInput(); break;
        }
    }
}

void TCursesTerminal::endOfInput() {
    // An input that has ended can bring no key any more: the program ends as on a hang-up.
    raise(SIGHUP);
    // Hang-ups ignored (nohup) must not leave it waiting on an input that is gone.
    restoreForSignal();
    std::signal(SIGHUP, SIG_DFL);
    raise(SIGHUP);
}
