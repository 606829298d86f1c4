#include "ui/curses_input.h"

#include <curses.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "text/monotonic_clock.h"

long long TCursesInput::nowMs() { return monotonicNow() / nanosPerMs; }

namespace {

// A report of the library's own mouse (the console's gpm): the xterm forms are read as bytes.
TMouseReport reportOf(const MEVENT& m) {
    struct Button {
        mmask_t pressed, released, clicked;
        uchar button;
    };
    static constexpr Button buttons[] = {{BUTTON1_PRESSED, BUTTON1_RELEASED, BUTTON1_CLICKED, mbLeftButton},
                                         {BUTTON3_PRESSED, BUTTON3_RELEASED, BUTTON3_CLICKED, mbRightButton},
                                         {BUTTON2_PRESSED, BUTTON2_RELEASED, BUTTON2_CLICKED, mbMiddleButton}};
    TMouseReport r;
    r.where = {m.x, m.y};
    r.timeMs = TCursesInput::nowMs();
    for (const Button& b : buttons) {
        if (m.bstate & b.pressed) r.pressed |= b.button;
        if (m.bstate & b.released) r.released |= b.button;
        if (m.bstate & b.clicked) r.clicked |= b.button;
    }
    r.moved = m.bstate & REPORT_MOUSE_POSITION;
#ifdef BUTTON5_PRESSED
    if (m.bstate & BUTTON4_PRESSED) r.wheel = mwUp;
    if (m.bstate & BUTTON5_PRESSED) r.wheel = mwDown;
#endif
    return r;
}
}  // namespace

namespace {
// The application keypad's keys (SS3 j to y, M and X) are read by the decoder as the characters on
// them: terminal descriptions give some of them the names of function keys (vt100's keypad 8 is its
// "F10"), others names that no key list has.
constexpr char keypadFinals[] = "jklmnopqrstuvwxyMX";

// Button-motion reports, so that a held button can drag; and bracketed paste.
constexpr char inputModesOn[] = "\033[?1002h\033[?2004h";
constexpr char inputModesOff[] = "\033[?2004l\033[?1002l";
}  // namespace

void TCursesInput::setUpScreen() {
    set_escdelay(sequenceWaitMs);
    keypad(stdscr, TRUE);
    meta(stdscr, TRUE);
    for (const char* f = keypadFinals; *f; ++f) {
        const char sequence[] = {'\033', 'O', *f, 0};
        define_key(sequence, 0);
    }
    mousemask(ALL_MOUSE_EVENTS | REPORT_MOUSE_POSITION, nullptr);
    mouseinterval(0);
    // The xterm forms of mouse report are read as bytes, so that a move with a button held, the
    // wheel and a release that never came are all the decoder's. The console's gpm stays the library's.
    const char* kmous = tigetstr("kmous");
    if (kmous && kmous != (char*)-1 && *kmous) define_key(kmous, 0);
    sendModes();
}

void TCursesInput::sendModes() { putp(inputModesOn); }

void TCursesInput::endOnScreen() {
    putp(inputModesOff);
    mousemask(0, nullptr);
}

TCursesInput::Read TCursesInput::read(TEvent& event, int waitMs) {
    const long long until = waitMs < 0 ? -1 : nowMs() + waitMs;
    bool inputWaiting = false;  // the last wait ended on input
    for (;;) {
        if (decoder.take(event)) return Read::event;
        // What the library holds already (the rest of a sequence it read ahead) comes first; the
        // wait for more is this loop's own, so that it also ends on the wake-up descriptor.
        wtimeout(stdscr, 0);
        errno = 0;
        int c = wgetch(stdscr);
        if (c != ERR) {
            inputWaiting = false;
            if (c == KEY_RESIZE) return Read::resized;
            feed(c);
            continue;
        }
        if (errno == EINTR) return Read::interrupted;
        // Input that can be read and gives nothing: the end of a file, a pipe or a terminal.
        if (inputWaiting && inputEnded()) return Read::ended;
        pollfd p[2] = {{inputFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        int timeout = decoder.waiting() ? decoder.waitMs(sequenceWaitMs) : -1;
        // The caller's time may run out before the rest of a sequence would have to come.
        const int left = until < 0 ? -1 : int(std::max(0LL, until - nowMs()));
        const bool callersWait = left >= 0 && (timeout < 0 || left < timeout);
        if (callersWait) timeout = left;
        int n = poll(p, wakeFd >= 0 ? 2 : 1, timeout);
        if (n < 0) {
            if (errno == EINTR) return Read::interrupted;
            return Read::ended;  // the descriptor itself is no good: nothing will ever come
        }
        if (n == 0) {
            if (callersWait) return Read::timedOut;
            decoder.expire();
            continue;
        }
        if (wakeFd >= 0 && p[1].revents) {
            drainWake();
            return Read::interrupted;
        }
        inputWaiting = true;
    }
}

void TCursesInput::feed(int c) {
    decoder.setTime(nowMs());
    if (c == KEY_MOUSE) {
        MEVENT m;
        if (getmouse(&m) == OK) decoder.putMouse(reportOf(m));
    } else if (c >= KEY_MIN) {
        if (const char* name = keyname(c)) decoder.putKey(name);
    } else {
        decoder.putByte(static_cast<unsigned char>(c));
    }
    // Typing that was lost is made known.
    if (decoder.takeDropped()) beep();
}

void TCursesInput::drainWake() const {
    char buffer[64];
    while (::read(wakeFd, buffer, sizeof buffer) > 0) {}
}

bool TCursesInput::inputEnded() const {
    pollfd p{inputFd, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return false;
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) return true;
    // Readable with nothing to read: the end of a file or of a pipe.
    int n = 0;
    return ioctl(inputFd, FIONREAD, &n) != 0 || n == 0;
}
