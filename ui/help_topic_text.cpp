#include "ui/help_topic_text.h"

#include "ui/text.h"

namespace {

// Length of the UTF-8 sequence starting at bytes[i] and its code point, or 0
// when it is not a well-formed sequence.
int utf8Sequence(std::string_view bytes, size_t i, char32_t& cp) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = b(i);
    int len;
    char32_t min;
    if (lead < 0x80) {
        cp = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        len = 2, cp = lead & 0x1F, min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        len = 3, cp = lead & 0x0F, min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        len = 4, cp = lead & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (i + len > bytes.size()) return 0;
    for (int k = 1; k < len; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

}  // namespace

bool isHelpUtf8(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size();) {
        if (static_cast<unsigned char>(bytes[i]) == 0xFF) {
            ++i;
            continue;
        }
        char32_t cp;
        const int len = utf8Sequence(bytes, i, cp);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

std::vector<HelpGlyph> decodeHelpText(std::string_view bytes) {
    std::vector<HelpGlyph> glyphs;
    glyphs.reserve(bytes.size());
    if (isHelpUtf8(bytes)) {
        for (size_t i = 0; i < bytes.size();) {
            char32_t cp = helpNoBreakBlank;
            int len = 1;
            if (static_cast<unsigned char>(bytes[i]) != 0xFF) len = utf8Sequence(bytes, i, cp);
            glyphs.push_back({cp, static_cast<int>(i)});
            i += len;
        }
    } else {
        for (size_t i = 0; i < bytes.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(bytes[i]);
            // 0x0A breaks lines and 0x00 shows as a blank; 0xFF is already U+00A0.
            const char32_t ch = c == '\n' ? U'\n' : c == 0 ? U' ' : cp437ToUnicode(c);
            glyphs.push_back({ch, static_cast<int>(i)});
        }
    }
    return glyphs;
}

void appendHelpGlyph(std::string& out, char32_t ch) {
    if (ch == helpNoBreakBlank) ch = ' ';
    if (ch < 0x80) {
        out += static_cast<char>(ch);
    } else if (ch < 0x800) {
        out += static_cast<char>(0xC0 | (ch >> 6));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        out += static_cast<char>(0xE0 | (ch >> 12));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (ch >> 18));
        out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    }
}
