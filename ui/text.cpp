#include "ui/text.h"

#include <locale.h>
#include <wchar.h>

#include "ui/keys.h"

namespace {
// A C.UTF-8 character classification, so that widths are those the terminal library takes in any
// UTF-8 locale, whatever the locale of the process is.
locale_t utf8Classification() {
    static locale_t ctype = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    return ctype;
}
}  // namespace

namespace {
int classifiedWidth(char32_t c) {
    locale_t ctype = utf8Classification();
    if (ctype == locale_t(0)) return 1;
    locale_t previous = uselocale(ctype);
    int width = wcwidth(wchar_t(c));
    uselocale(previous);
    return width < 0 ? 1 : width;
}
}  // namespace

int charWidth(char32_t c) {
    // Below the combining marks every character takes one cell; so does whatever the classification
    // has no width for (control characters, unassigned ones): each is shown as one character.
    if (c < 0x300 || isEscapedByte(c)) return 1;
    // Every cell drawn asks: the widths of the basic plane are kept once known, as the width plus one.
    static unsigned char known[0x10000];
    if (c >= 0x10000) return classifiedWidth(c);
    if (!known[c]) known[c] = (unsigned char)(classifiedWidth(c) + 1);
    return known[c] - 1;
}

int cellsAt(std::u32string_view s, size_t i) { return isJoined(s, i) ? 0 : charWidth(s[i]); }

int textWidth(std::u32string_view s) {
    int cells = 0;
    for (size_t i = 0; i < s.size(); ++i) cells += cellsAt(s, i);
    return cells;
}

size_t fittingLength(std::u32string_view s, int cells) {
    size_t n = 0;
    int used = 0;
    while (n < s.size()) {
        int w = cellsAt(s, n);
        if (used + w > cells) break;
        used += w;
        ++n;
    }
    return n;
}

int cstrlen(std::u32string_view s) {
    int n = 0;
    for (char32_t c : s)
        if (c != U'~') ++n;
    return n;
}

char32_t hotKey(std::u32string_view s) {
    auto p = s.find(U'~');
    if (p == std::u32string_view::npos || p + 1 >= s.size()) return 0;
    return upperCase(s[p + 1]);
}
