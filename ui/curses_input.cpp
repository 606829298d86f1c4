#include "ui/curses_input.h"

#include <curses.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>

#include <cerrno>

namespace {
long long nowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000LL + t.tv_nsec / 1000000;
}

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
    r.timeMs = nowMs();
    for (const Button& b : buttons) {
        if (m.bstate & b.pressed) r.pressed |= b.button;
        if (m.bstate & b.released) r.released |= b.button;
        if (m.bstate & b.clicked) r.clicked |= b.button;
    }
    r.moved = m.bstate & REPORT_MOUSE_POSITION;
    return r;
}
}  // namespace

TCursesInput::Read TCursesInput::read(TEvent& event) {
    for (;;) {
        if (decoder.take(event)) return Read::event;
        bool waiting = decoder.waiting();
        wtimeout(stdscr, waiting ? sequenceWaitMs : -1);
        errno = 0;
        int c = wgetch(stdscr);
        if (c == ERR) {
            if (errno == EINTR) return Read::interrupted;
            if (waiting) {
                decoder.expire();
            } else if (inputEnded()) {
                return Read::ended;
            } else {
                // Never spin on a read that keeps failing: wait until there is something to read.
                pollfd p{inputFd, POLLIN, 0};
                if (poll(&p, 1, -1) < 0 && errno == EINTR) return Read::interrupted;
            }
            continue;
        }
        if (c == KEY_RESIZE) return Read::resized;
        if (c == KEY_MOUSE) {
            MEVENT m;
            if (getmouse(&m) == OK) decoder.putMouse(reportOf(m));
        } else if (c >= KEY_MIN) {
            if (const char* name = keyname(c)) decoder.putKey(name);
        } else {
            decoder.putByte(static_cast<unsigned char>(c));
        }
    }
}

bool TCursesInput::inputEnded() const {
    pollfd p{inputFd, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return false;
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) return true;
    // Readable with nothing to read: the end of a file or of a pipe.
    int n = 0;
    return ioctl(inputFd, FIONREAD, &n) != 0 || n == 0;
}
