#include "device/line_settings.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <cerrno>
#include <utility>

namespace {

constexpr tcflag_t offInput = IXON | IXOFF | IXANY | INPCK | ISTRIP | ICRNL | INLCR | IGNCR | BRKINT | PARMRK;
constexpr tcflag_t offLocal = ECHO | ECHONL | ICANON | ISIG | IEXTEN;
constexpr tcflag_t formatBits = CSIZE | PARENB | CSTOPB | CRTSCTS | CREAD | CLOCAL;

termios unitLineFrom(termios t) {
    cfmakeraw(&t);
    t.c_iflag &= ~offInput;
    t.c_iflag |= IGNBRK;
    t.c_oflag &= ~OPOST;
    t.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    t.c_cflag |= CS8 | CREAD | CLOCAL | HUPCL;  // HUPCL: DTR falls even if the program dies
    t.c_lflag &= ~offLocal;
    // With the device non-blocking, VMIN 1 makes "no data" EAGAIN and leaves 0 to mean hung up.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, B2400);
    cfsetospeed(&t, B2400);
    return t;
}

// A device without modem lines (a pseudo-terminal) refuses the request as such; that is no fault.
bool setModemLines(int fd) {
    int raise = TIOCM_DTR, drop = TIOCM_RTS;
    for (auto [request, lines] : {std::pair{TIOCMBIS, &raise}, std::pair{TIOCMBIC, &drop}})
        if (ioctl(fd, request, lines) != 0 && errno != ENOTTY && errno != EINVAL) return false;
    return true;
}

// The bits the unit's line needs; a device may change others on its own.
bool isUnitLine(const termios& t) {
    return cfgetispeed(&t) == B2400 && cfgetospeed(&t) == B2400 && (t.c_iflag & offInput) == 0 &&
           (t.c_oflag & OPOST) == 0 && (t.c_lflag & offLocal) == 0 &&
           (t.c_cflag & formatBits) == (CS8 | CREAD | CLOCAL) && t.c_cc[VMIN] == 1 && t.c_cc[VTIME] == 0;
}

}  // namespace

bool setUnitLine(int fd) {
    termios before{};
    if (tcgetattr(fd, &before) != 0) return false;
    termios wanted = unitLineFrom(before), got{};
    // tcsetattr succeeds when any of the settings was taken, so they are read back.
    if (tcsetattr(fd, TCSANOW, &wanted) == 0 && tcgetattr(fd, &got) == 0 && isUnitLine(got) && setModemLines(fd))
        return true;
    tcsetattr(fd, TCSANOW, &before);
    return false;
}
