#include "ui/terminal.h"

#include <curses.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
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
// The modes of the screen's terminal while the program uses it; put back the moment it continues,
// before any key can come in under a shell's modes, where Ctrl+C or Ctrl+Z would be a signal.
struct termios screenTermios;
volatile sig_atomic_t screenInUse = 0;
// Set while the screen library's own SIGTSTP handler runs: it leaves the screen for the stop and
// sets the screen up again itself after the continue, first taking the shell's modes as those to
// give back at the end, which must not be the screen's.
volatile sig_atomic_t libraryStopping = 0;
struct sigaction libraryStopAction;
// SIGTSTP as it was before the screen library took it, put back as soon as the screen is given back:
// the library's handler would set the screen up again after a stop, modes and all.
struct sigaction stopActionBefore;

void onContinue(int) {
    const int savedErrno = errno;
    if (screenInUse && !libraryStopping) {
        while (tcsetattr(screenFd, TCSANOW, &screenTermios) != 0 && errno == EINTR) {}
    }
    continued = 1;
    wake();
    errno = savedErrno;
}

void onStop(int sig) {
    libraryStopping = 1;
    libraryStopAction.sa_handler(sig);
    libraryStopping = 0;
}

// Wraps the screen library's SIGTSTP handler, when it installed one, to know when it runs.
void wrapLibraryStop() {
    if (sigaction(SIGTSTP, nullptr, &libraryStopAction) != 0 || (libraryStopAction.sa_flags & SA_SIGINFO) ||
        libraryStopAction.sa_handler == SIG_DFL || libraryStopAction.sa_handler == SIG_IGN)
        return;
    struct sigaction wrapped = libraryStopAction;
    wrapped.sa_handler = onStop;
    sigaction(SIGTSTP, &wrapped, nullptr);
}

// Sets the screen up again and draws it whole after a continue, without leaving it: leaving it
// would put the shell's modes back for a moment. Whatever ran meanwhile may have left the
// alternate screen, the keypad's mode, the mouse and the cursor: each is sent again.
void resumeScreen() {
    for (const char* cap : {"smcup", "smkx"}) {
        const char* s = tigetstr(cap);
        if (s && s != (char*)-1) putp(s);
    }
    mmask_t mask = 0;
    mousemask(0, &mask);
    mousemask(mask, nullptr);
    const int cursor = curs_set(0);
    if (cursor == 0) curs_set(1);
    if (cursor != ERR) curs_set(cursor);
    // The shell may have turned off button-motion reports and bracketed paste.
    TCursesInput::sendModes();
    clearok(curscr, TRUE);
    refresh();
}

// The window's size changed. The program follows the terminal's own size, never $LINES and $COLUMNS.
volatile sig_atomic_t resized = 0;
struct sigaction savedResizeAction;
void onResize(int) {
    resized = 1;
    wake();
}
}  // namespace

namespace {
// The modes of the standard descriptors before the start: the screen's terminal need not be standard
// input, and the one to give back is whichever of them the start changes.
struct StandardModes {
    termios modes[3];
    bool isTerminal[3];
};

StandardModes noteWhatToGiveBack() {
    StandardModes before;
    for (int fd = 0; fd < 3; ++fd) before.isTerminal[fd] = tcgetattr(fd, &before.modes[fd]) == 0;
    sigaction(SIGTSTP, nullptr, &stopActionBefore);
    return before;
}

// Installed before the library starts, so that it keeps its own handler out.
void watchResizes() {
    struct sigaction resize {};
    resize.sa_handler = onResize;
    sigemptyset(&resize.sa_mask);
    sigaction(SIGWINCH, &resize, &savedResizeAction);
}

// What a signal handler writes and sets to give the terminal back: the modes the screen asked for
// turned off, and the modes of the terminal whose modes the start changed.
void noteTheWayBack(const StandardModes& before) {
    appendReset("\033[?1003l\033[?1002l\033[?1000l\033[?1006l\033[?2004l");
    for (const char* cap : {"sgr0", "cnorm", "rmkx", "rmcup"}) appendReset(tigetstr(cap));
    for (int fd = 0; fd < 3 && screenFd < 0; ++fd) {
        termios now;
        if (before.isTerminal[fd] && tcgetattr(fd, &now) == 0 && !sameModes(now, before.modes[fd])) {
            screenFd = fd;
            savedTermios = before.modes[fd];
            screenTermios = now;
            screenInUse = 1;
        }
    }
}

void watchContinues() {
    wrapLibraryStop();
    struct sigaction sa {};
    sa.sa_handler = onContinue;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGCONT, &sa, &savedContinueAction);
}
}  // namespace

TCursesTerminal::TCursesTerminal() : input(STDIN_FILENO, openWakePipe()) {
    const StandardModes before = noteWhatToGiveBack();
    watchResizes();
    openScreen();
    setUpColors();
    bufferOutput();
    setModes();
    noteTheWayBack(before);
    watchContinues();
}

void TCursesTerminal::openScreen() {
    use_env(FALSE);
    use_tioctl(TRUE);
    initscr();
}

void TCursesTerminal::bufferOutput() {
    // Until the screen has once been left and taken again, the library hands the terminal its
    // output at every cursor movement: a key's change went out in several writes, the first screen
    // in about a hundred. Left and taken before anything is drawn (and after the colours, which
    // the blank screen is cleared in), a change goes out in one write.
    endwin();
    refresh();
}

void TCursesTerminal::setModes() {
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    leaveok(stdscr, FALSE);
    // A flush is always finished, also when a key is already waiting.
    typeahead(-1);
    utf8 = localeIsUtf8();
    TCursesInput::setUpScreen();
    curs_set(0);
}

void TCursesTerminal::setUpColors() {
    if (!has_colors()) return;
    start_color();
    colors = true;
    sixteenColors = COLORS >= 16 && COLOR_PAIRS > 128;
    if (!sixteenColors) assume_default_colors(COLOR_BLACK, COLOR_BLACK);
}

TCursesTerminal::~TCursesTerminal() {
    screenInUse = 0;
    sigaction(SIGCONT, &savedContinueAction, nullptr);
    sigaction(SIGTSTP, &stopActionBefore, nullptr);
    sigaction(SIGWINCH, &savedResizeAction, nullptr);
    TCursesInput::endOnScreen();
    curs_set(1);
    endwin();
    // The modes from before the start, whatever the screen library took for them on the way.
    if (screenFd >= 0) tcsetattr(screenFd, TCSANOW, &savedTermios);
    // Given back: a signal from now on has nothing to restore.
    screenFd = -1;
    resetLength = 0;
}

void TCursesTerminal::restoreForSignal() {
    screenInUse = 0;
    sigaction(SIGTSTP, &stopActionBefore, nullptr);
    if (resetLength) {
        ssize_t r = write(STDOUT_FILENO, resetSequence, resetLength);
        (void)r;
    }
    if (screenFd >= 0) tcsetattr(screenFd, TCSANOW, &savedTermios);
}

TPoint TCursesTerminal::screenSize() const { return {COLS, LINES}; }

short TCursesTerminal::pairFor(uchar attr) {
    const int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
    const int pair = sixteenColors ? 1 + bg * 16 + fg : bg * 8 + (fg & 7);
    // A pair is made when a cell first needs it: a screen uses a few of them, and making all of
    // them takes a good part of the start.
    if (pair > 0 && !pairMade[size_t(pair)]) {
        const short foreground = sixteenColors ? short(pcToCurses[fg & 7] + (fg & 8)) : pcToCurses[fg & 7];
        init_pair(short(pair), foreground, pcToCurses[bg]);
        pairMade[size_t(pair)] = true;
    }
    return short(pair);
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
        pair = pairFor(attr);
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
    shown.update(buffer, w, h, [&](int x, int y) { handOver(buffer, x, y); });
    if (buffer.cursorVisible && buffer.cursor.x < w && buffer.cursor.y < h) {
        move(buffer.cursor.y, buffer.cursor.x);
        curs_set(buffer.cursorBlock ? 2 : 1);
    } else {
        curs_set(0);
    }
    refresh();
}

void TCursesTerminal::handOver(const TScreenBuffer& buffer, int x, int y) {
    const TCell& c = buffer.at(x, y);
    // The right half of a double-width character is drawn with its left half.
    if (c.isTail()) return;
    char32_t ch = c.ch == 0 || c.ch == U'\u00A0' ? U' ' : c.ch;
    // A control character never reaches the terminal as one.
    if (ch < 0x20 || (ch >= 0x7F && ch < 0xA0)) ch = U' ';
    bool wide = x + 1 < std::min(buffer.width(), COLS) && buffer.at(x + 1, y).isTail();
    if (!utf8) {
        const TGlyph& g = glyphFor(ch);
        putCell(x, y, g.ch, c.attr, g.kind == TGlyph::lineDrawing);
        // A stand-in takes one cell: a blank keeps the columns after it in place.
        if (wide && !(g.kind == TGlyph::character && g.ch == ch)) putCell(x + 1, y, U' ', c.attr, false);
        return;
    }
    // A character that takes no cell of its own (a control) would leave its cell as it was. ASCII's
    // printable characters each take one.
    if (ch >= 0x7F && wcwidth(wchar_t(ch)) <= 0) {
        putCell(x, y, U' ', c.attr, false);
        return;
    }
    putCell(x, y, ch, c.attr, false, c.marks);
}

bool TCursesTerminal::takeChanges() {
    bool changed = false;
    if (continued) {
        continued = 0;
        resumeScreen();
        changed = true;
        // The size may have changed while the job was stopped, with the signal gone to another job.
        resized = 1;
    }
    if (resized) {
        resized = 0;
        followTerminalSize();
        repaintAll();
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

void TCursesTerminal::repaintAll() {
    // The library clears the terminal and sends every cell at the next refresh; the cells are all
    // handed over again too, since the library's own picture may have been cut by a new size.
    clearok(curscr, TRUE);
    shown.forget();
}

long long TCursesTerminal::clockMs() const { return TCursesInput::nowMs(); }

void TCursesTerminal::readEvent(TEvent& event, int waitMs) {
    const long long until = waitMs < 0 ? -1 : clockMs() + waitMs;
    for (;;) {
        if (takeChanges()) {
            event = TEvent{};
            return;
        }
        switch (input.read(event, until < 0 ? -1 : int(std::max(0LL, until - clockMs())))) {
        case TCursesInput::Read::event: return;
        case TCursesInput::Read::resized:
            repaintAll();
            event = TEvent{};
            return;
        case TCursesInput::Read::timedOut: event = TEvent{}; return;
        case TCursesInput::Read::interrupted: break;
        case TCursesInput::Read::ended: endOfInput(); break;
        }
    }
}

void TCursesTerminal::endOfInput() {
    // An input that has ended can bring no key any more: the program ends as on a hang-up, through
    // the handler that rescues and restores where there is one.
    raise(SIGHUP);
    // Hang-ups held back or ignored must not leave it going round on an input that is gone.
    sigset_t hangUp;
    sigemptyset(&hangUp);
    sigaddset(&hangUp, SIGHUP);
    sigprocmask(SIG_UNBLOCK, &hangUp, nullptr);
    restoreForSignal();
    std::signal(SIGHUP, SIG_DFL);
    raise(SIGHUP);
    _exit(128 + SIGHUP);
}
