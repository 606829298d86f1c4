/*
 * Decoding rests on decodeUtf8, which judges one sequence at a time: isUtf8 stops at the first
 * refusal, while fromUtf8 keeps the refused byte as an escape and goes on. toUtf8 turns both kinds
 * of code point back into bytes, and keepEnd uses the pair to cut between characters, not inside
 * one.
 */
#include "text/utf8.h"

namespace {
// A byte that starts no well-formed sequence is kept as U+DC00 + byte, a code point that UTF-8 text
// never holds, so that toUtf8 gives the byte back.
constexpr char32_t escapedByteBase = 0xDC00;

}  // namespace

Utf8Char decodeUtf8(std::string_view bytes) {
    if (bytes.empty()) return {0, 0};
    const auto at = [&](size_t k) { return (unsigned char)bytes[k]; };
    unsigned char lead = at(0);
    if (lead < 0x80) return {lead, 1};
    int length;
    char32_t code, least;
    // C0 and C1 could lead only overlong forms, and leads from F5 up only values past U+10FFFF, so
    // neither gets a length. `least` is the smallest code that needs this length.
    if (lead >= 0xC2 && lead <= 0xDF) length = 2, code = lead & 0x1F, least = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, code = lead & 0x0F, least = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, code = lead & 0x07, least = 0x10000;
    else return {0, 0};
    if (bytes.size() < size_t(length)) return {0, 0};
    for (int k = 1; k < length; ++k) {
        if ((at(k) & 0xC0) != 0x80) return {0, 0};
        code = (code << 6) | (at(k) & 0x3F);
    }
    // E0 80 80 gives code 0, below its least of 0x800, and is refused as overlong. Refusing
    // surrogates also keeps the escapes unambiguous, since no decoded sequence can yield one.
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
            out += escapedByte((unsigned char)s[i]);
            // Just one byte is passed over, so a good sequence right after it still decodes: FF 41
            // gives U+DCFF, then U+0041.
            ++i;
        } else {
            out += c.code;
            i += size_t(c.length);
        }
    }
    return out;
}

bool isEscapedByte(char32_t c) { return c >= escapedByteBase && c <= escapedByteBase + 0xFF; }

char32_t escapedByte(unsigned char byte) { return escapedByteBase + byte; }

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

std::string keepEnd(std::string_view text, size_t columns) {
    std::u32string chars = fromUtf8(text);
    if (chars.size() <= columns) return std::string(text);
    constexpr std::u32string_view dots = U"...";
    if (columns <= dots.size()) return toUtf8(std::u32string_view(chars).substr(chars.size() - columns));
    // Ten characters in 8 columns: the dots take 3, the last 5 follow.
    return "..." + toUtf8(std::u32string_view(chars).substr(chars.size() - (columns - dots.size())));
}
