#include "ui/text.h"

#include <locale.h>
#include <wchar.h>

#include "ui/keys.h"

namespace {
constexpr char32_t cp437[256] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A,
    0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190,
    0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029,
    0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045,
    0x0046, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F, 0x0060, 0x0061,
    0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077, 0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D,
    0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561,
    0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C,
    0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564,
    0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6,
    0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0,
};
}  // namespace

char32_t cp437ToUnicode(unsigned char c) { return cp437[c]; }

int unicodeToCp437(char32_t c) {
    if (c >= 0x20 && c < 0x7F) return int(c);
    for (int i = 0; i < 256; ++i)
        if (cp437[i] == c) return i;
    return -1;
}

std::u32string fromCp437(std::string_view bytes) {
    std::u32string out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes) out += cp437[c];
    return out;
}

namespace {
// A byte that starts no well-formed sequence is kept as U+DC00 + byte, a code point that UTF-8 text
// never holds, so that toUtf8 gives the byte back.
constexpr char32_t escapedByteBase = 0xDC00;

// A C.UTF-8 character classification, so that widths are those the terminal library takes in any
// UTF-8 locale, whatever the locale of the process is.
locale_t utf8Classification() {
    static locale_t ctype = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    return ctype;
}
}  // namespace

Utf8Char decodeUtf8(std::string_view bytes) {
    if (bytes.empty()) return {0, 0};
    const auto at = [&](size_t k) { return (unsigned char)bytes[k]; };
    unsigned char lead = at(0);
    if (lead < 0x80) return {lead, 1};
    int length;
    char32_t code, least;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2, code = lead & 0x1F, least = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, code = lead & 0x0F, least = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, code = lead & 0x07, least = 0x10000;
    else return {0, 0};
    if (bytes.size() < size_t(length)) return {0, 0};
    for (int k = 1; k < length; ++k) {
        if ((at(k) & 0xC0) != 0x80) return {0, 0};
        code = (code << 6) | (at(k) & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {0, 0};
    return {code, length};
}

bool isUtf8(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size();) {
        int length = decodeUtf8(bytes.substr(i)).length;
        if (length == 0) return false;
        i += size_t(length);
    }
    return true;
}

std::u32string fromUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        Utf8Char c = decodeUtf8(s.substr(i));
        if (c.length == 0) {
            out += escapedByteBase + (unsigned char)s[i];
            ++i;
        } else {
            out += c.code;
            i += size_t(c.length);
        }
    }
    return out;
}

bool isEscapedByte(char32_t c) { return c >= escapedByteBase + 0x80 && c <= escapedByteBase + 0xFF; }

std::string toUtf8(char32_t c) {
    std::string out;
    if (isEscapedByte(c)) out += char(c - escapedByteBase);
    else if (c < 0x80) out += char(c);
    else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
    return out;
}

std::string toUtf8(std::u32string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char32_t c : s) out += toUtf8(c);
    return out;
}

int charWidth(char32_t c) {
    // Below the combining marks every character takes one cell; so does whatever the classification
    // has no width for (control characters, unassigned ones): each is shown as one character.
    if (c < 0x300 || isEscapedByte(c)) return 1;
    locale_t ctype = utf8Classification();
    if (ctype == locale_t(0)) return 1;
    locale_t previous = uselocale(ctype);
    int width = wcwidth(wchar_t(c));
    uselocale(previous);
    return width < 0 ? 1 : width;
}

int textWidth(std::u32string_view s) {
    int cells = 0;
    for (char32_t c : s) cells += charWidth(c);
    return cells;
}

size_t fittingLength(std::u32string_view s, int cells) {
    size_t n = 0;
    int used = 0;
    while (n < s.size()) {
        int w = charWidth(s[n]);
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
