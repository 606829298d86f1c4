/*
 * Turns a terminal byte stream into a grid of cells that can be read back as text or compared. A
 * byte-at-a-time state machine sends printable characters to put, and control bytes, escapes and
 * CSI sequences to their handlers, which move the cursor or change cells. The parser state, a
 * partial UTF-8 character and the collected parameters are members, so a sequence may be split
 * between two calls of feed. Rows lie one after another in a single vector, so a cell's index is y
 * * width + x and an erase over several rows is one plain range.
 */
#include "bench/screen_model.h"

#include <algorithm>
#include <cstdlib>

#include "text/utf8.h"

namespace {
// The DEC line-drawing letters ncurses may send while the second character set is shifted in.
char32_t decGraphic(char32_t c) {
    switch (c) {
    case 'q': return U'─';
    case 'x': return U'│';
    case 'l': return U'┌';
    case 'k': return U'┐';
    case 'm': return U'└';
    case 'j': return U'┘';
    case 'a': return U'▒';
    case '0': return U'█';
    default: return c;
    }
}

// Splits at semicolons and gives an empty field as -1, so a caller can tell it from a written 0:
// "5;;7" becomes 5, -1, 7. Even an empty string yields one element, which lets csi read p[0]
// unchecked.
std::vector<int> numbers(const std::string& params) {
    std::vector<int> out;
    std::string p = params;
    if (!p.empty() && p[0] == '?') p.erase(0, 1);
    size_t i = 0;
    for (;;) {
        size_t semi = p.find(';', i);
        std::string part = p.substr(i, semi == std::string::npos ? std::string::npos : semi - i);
        out.push_back(part.empty() ? -1 : std::atoi(part.c_str()));
        if (semi == std::string::npos) break;
        i = semi + 1;
    }
    return out;
}

// A missing, empty or zero parameter takes the fallback, so a cursor move of 0 counts as 1.
int arg(const std::vector<int>& p, size_t i, int fallback) { return i < p.size() && p[i] > 0 ? p[i] : fallback; }

}  // namespace

ScreenModel::ScreenModel() : cells(size_t(width * height)) {}

std::string ScreenModel::row(int ry) const {
    std::string out;
    for (int cx = 0; cx < width; ++cx) out += toUtf8(cells[size_t(ry * width + cx)].ch);
    return out;
}

bool ScreenModel::shows(std::string_view text) const {
    for (int ry = 0; ry < height; ++ry)
        if (row(ry).find(text) != std::string::npos) return true;
    return false;
}

void ScreenModel::feed(std::string_view bytes) {
    for (unsigned char b : bytes) {
        switch (state) {
        case State::text:
            // Each continuation byte adds six bits. For E2 94 80 the lead byte leaves 2, then 0x94
            // and finally 0x2500, which is put as '─'.
            if (utf8Left > 0 && (b & 0xC0) == 0x80) {
                utf8 = (utf8 << 6) | (b & 0x3F);
                if (--utf8Left == 0) put(utf8);
            } else if (b >= 0xF0) {
                utf8 = b & 0x07, utf8Left = 3;
            } else if (b >= 0xE0) {
                utf8 = b & 0x0F, utf8Left = 2;
            } else if (b >= 0xC0) {
                utf8 = b & 0x1F, utf8Left = 1;
            } else if (b == 0x1B) {
                state = State::escape;
            } else if (b < 0x20 || b == 0x7F) {
                control(b);
            } else {
                utf8Left = 0;
                // Only single-byte characters pass through the line-drawing map; decoded UTF-8
                // goes to put unchanged.
                put(graphics[shiftOut ? 1 : 0] ? decGraphic(b) : b);
            }
            break;
        case State::escape: escape(b); break;
        case State::csi:
            if (b >= 0x40 && b <= 0x7E) {
                state = State::text;
                // csi reads params, so they are cleared only after it returns.
                csi(char(b));
                params.clear();
            } else {
                params += char(b);
            }
            break;
        case State::charset:
            graphics[charsetSlot] = b == '0';
            state = State::text;
            break;
        case State::string:
            if (b == 0x07) state = State::text;
            else if (b == 0x1B) state = State::stringEscape;
            break;
        // Only a backslash right after Esc ends the string; another byte is swallowed as part of
        // it.
        case State::stringEscape: state = b == '\\' ? State::text : State::string; break;
        }
    }
}

void ScreenModel::put(char32_t c) {
    // A character in the last column leaves the cursor there and only notes the wrap; the next
    // character carries it out. Wrapping at once would scroll the screen as soon as its bottom
    // right cell was filled.
    if (pendingWrap) {
        pendingWrap = false;
        x = 0;
        lineFeed();
    }
    at(x, y) = {c, attr};
    if (x == width - 1) pendingWrap = true;
    else ++x;
}

void ScreenModel::scrollUp(int from, int to) {
    // With from 2 and to 5, rows 3 to 5 move to 2 to 4 and row 5 is blanked. Both bounds are
    // inclusive, and when they are equal the row is just blanked.
    std::move(cells.begin() + (from + 1) * width, cells.begin() + (to + 1) * width, cells.begin() + from * width);
    std::fill(cells.begin() + to * width, cells.begin() + (to + 1) * width, ScreenCell{});
}

void ScreenModel::scrollDown(int from, int to) {
    // The ranges overlap with the destination later, so copying must start at the end or rows
    // would be overwritten before they are read.
    std::move_backward(cells.begin() + from * width, cells.begin() + to * width, cells.begin() + (to + 1) * width);
    std::fill(cells.begin() + from * width, cells.begin() + (from + 1) * width, ScreenCell{});
}

void ScreenModel::lineFeed() {
    // Scrolling happens only exactly on the bottom margin. A cursor below the region moves down to
    // the last row and then stays there.
    if (y == bottom) scrollUp(top, bottom);
    else if (y < height - 1) ++y;
}

void ScreenModel::reverseIndex() {
    if (y == top) scrollDown(top, bottom);
    else if (y > 0) --y;
}

void ScreenModel::erase(int from, int to) {
    // Erased cells keep the current background from the upper half of attr, but lose foreground
    // and flags.
    std::fill(cells.begin() + from, cells.begin() + to, ScreenCell{U' ', attr & 0xFFFF0000u});
}

void ScreenModel::control(unsigned char c) {
    switch (c) {
    case '\r': x = 0, pendingWrap = false; break;
    case '\n':
        lineFeed();
        pendingWrap = false;
        break;
    case '\b':
        if (x > 0) --x;
        pendingWrap = false;
        break;
    // Stops are eight columns apart: from 8 to 16, and from 75 to 79 because 80 is past the edge.
    case '\t': x = std::min(width - 1, (x / 8 + 1) * 8); break;
    case 0x0E: shiftOut = true; break;
    case 0x0F: shiftOut = false; break;
    case 0x07: break;
    default: ++unknown;
    }
}

void ScreenModel::escape(unsigned char c) {
    // Back to text by default; only the introducers that expect more bytes override this below.
    state = State::text;
    switch (c) {
    case '[': state = State::csi; break;
    case ']':
    case 'P':
    case '_':
    case '^': state = State::string; break;
    case '(': state = State::charset, charsetSlot = 0; break;
    case ')': state = State::charset, charsetSlot = 1; break;
    case 'M':
        reverseIndex();
        pendingWrap = false;
        break;
    case 'D': lineFeed(); break;
    case 'E':
        x = 0;
        lineFeed();
        break;
    case '7': savedX = x, savedY = y; break;
    case '8': x = savedX, y = savedY, pendingWrap = false; break;
    case '=':
    case '>': break;
    default: ++unknown;
    }
}

// Attributes kept as foreground, background and the bold/reverse flags: enough to see a change.
void ScreenModel::sgr(const std::vector<int>& p) {
    for (size_t i = 0; i < p.size(); ++i) {
        int v = p[i] < 0 ? 0 : p[i];
        // Foreground sits in bits 0 to 8, flags in 9 and 10, background from bit 16. Colours are
        // stored as index + 1, so 0 means the default colour and index 255 still fits in nine
        // bits. From a reset state, "31;44" gives foreground 2 and background 5, or 0x00050002.
        uint32_t fg = attr & 0x1FF, bg = (attr >> 16) & 0x1FF, flags = attr & 0xFE00;
        if (v == 0) fg = 0, bg = 0, flags = 0;
        else if (v == 1) flags |= 0x200;
        else if (v == 7) flags |= 0x400;
        else if (v == 22) flags &= ~0x200u;
        else if (v == 27) flags &= ~0x400u;
        else if (v >= 30 && v <= 37) fg = uint32_t(v - 30 + 1);
        else if (v == 39) fg = 0;
        else if (v >= 40 && v <= 47) bg = uint32_t(v - 40 + 1);
        else if (v == 49) bg = 0;
        else if (v >= 90 && v <= 97) fg = uint32_t(v - 90 + 9);
        else if (v >= 100 && v <= 107) bg = uint32_t(v - 100 + 9);
        else if ((v == 38 || v == 48) && i + 2 < p.size() && p[i + 1] == 5) {
            (v == 38 ? fg : bg) = uint32_t(p[i + 2] + 1);
            // Steps over the 5 and the colour index, which would otherwise be read as attributes
            // of their own.
            i += 2;
        }
        attr = fg | flags | (bg << 16);
    }
}

void ScreenModel::csi(char final) {
    std::vector<int> p = numbers(params);
    // Sequences with a private marker (modes, key reporting, queries) leave the screen alone.
    bool isPrivate = !params.empty() && (params[0] < '0' || params[0] > ';');
    if (isPrivate) return;
    int n = arg(p, 0, 1);
    int here = y * width + x;
    switch (final) {
    case 'H':
    case 'f':
        // Parameters count from 1 and the model from 0: "5;10" goes to y 4, x 9.
        y = std::clamp(arg(p, 0, 1) - 1, 0, height - 1);
        x = std::clamp(arg(p, 1, 1) - 1, 0, width - 1);
        break;
    case 'A': y = std::max(0, y - n); break;
    case 'B': y = std::min(height - 1, y + n); break;
    case 'C': x = std::min(width - 1, x + n); break;
    case 'D': x = std::max(0, x - n); break;
    case 'G': x = std::clamp(n - 1, 0, width - 1); break;
    case 'd': y = std::clamp(n - 1, 0, height - 1); break;
    case 'K': {
        // Read from p[0] and not n, since n turns 0 into 1 and that is a different mode.
        int mode = p[0] < 0 ? 0 : p[0];
        int start = y * width;
        if (mode == 0) erase(here, start + width);
        else if (mode == 1) erase(start, here + 1);
        else erase(start, start + width);
        break;
    }
    case 'J': {
        int mode = p[0] < 0 ? 0 : p[0];
        if (mode == 0) erase(here, width * height);
        else if (mode == 1) erase(0, here + 1);
        else erase(0, width * height);
        break;
    }
    case 'X': erase(here, std::min(y * width + width, here + n)); break;
    case '@': {
        auto rowEnd = cells.begin() + (y + 1) * width;
        // Keeps the shift inside the row: at column 78 a count of 5 becomes 2.
        n = std::min(n, width - x);
        std::move_backward(cells.begin() + here, rowEnd - n, rowEnd);
        erase(here, here + n);
        break;
    }
    case 'P': {
        auto rowEnd = cells.begin() + (y + 1) * width;
        // At column 70 with n 3, columns 73 to 79 move to 70 to 76, and 77 to 79 are erased.
        n = std::min(n, width - x);
        std::move(cells.begin() + here + n, rowEnd, cells.begin() + here);
        erase(y * width + width - n, y * width + width);
        break;
    }
    case 'L':
        for (int i = 0; i < n && y <= bottom; ++i) scrollDown(y, bottom);
        break;
    case 'M':
        for (int i = 0; i < n && y <= bottom; ++i) scrollUp(y, bottom);
        break;
    case 'S':
        for (int i = 0; i < n; ++i) scrollUp(top, bottom);
        break;
    case 'T':
        for (int i = 0; i < n; ++i) scrollDown(top, bottom);
        break;
    case 'r':
        top = std::clamp(arg(p, 0, 1) - 1, 0, height - 1);
        // Clamped to top at the least, so the region has one row or more and scrolling never gets
        // reversed bounds.
        bottom = std::clamp(arg(p, 1, height) - 1, top, height - 1);
        x = 0, y = 0;
        break;
    case 'm': sgr(p); break;
    case 'h':
    case 'l':
    case '~': break;
    case 'c':
    case 'n':
    case 't':
    case 'q': break;
    default: ++unknown;
    }
    // A colour change between the last column and the next character must not cancel the wrap.
    // Private sequences returned earlier and keep it too.
    if (final != 'm') pendingWrap = false;
}
