/*
 * Turns topic bytes into characters paired with their byte offsets, and characters back into UTF-8
 * for display. One invalid sequence anywhere switches the whole text to code page 437.
 */
#include "ui/help_topic_text.h"

#include "ui/text.h"

namespace {
constexpr unsigned char noBreakByte = 0xFF;
}  // namespace

bool isHelpUtf8(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size();) {
        if ((unsigned char)bytes[i] == noBreakByte) {
            ++i;
            continue;
        }
        int length = decodeUtf8(bytes.substr(i)).length;
        // Length 0 means no valid character starts here. Texts that pass make the same steps in
        // decodeHelpText, so its loop always advances.
        if (length == 0) return false;
        i += size_t(length);
    }
    return true;
}

std::vector<HelpGlyph> decodeHelpText(std::string_view bytes) {
    std::vector<HelpGlyph> glyphs;
    glyphs.reserve(bytes.size());
    if (isHelpUtf8(bytes)) {
        for (size_t i = 0; i < bytes.size();) {
            // 0xFF can't occur in UTF-8, so it is taken as a one-byte blank before decoding.
            Utf8Char c{helpNoBreakBlank, 1};
            if ((unsigned char)bytes[i] != noBreakByte) c = decodeUtf8(bytes.substr(i));
            glyphs.push_back({c.code, int(i)});
            i += size_t(c.length);
        }
        return glyphs;
    }
    for (size_t i = 0; i < bytes.size(); ++i) {
        unsigned char c = (unsigned char)bytes[i];
        // 0x0A breaks lines and 0x00 shows as a blank; 0xFF is already U+00A0.
        char32_t ch = c == '\n' ? U'\n' : c == 0 ? U' ' : cp437ToUnicode(c);
        glyphs.push_back({ch, int(i)});
    }
    return glyphs;
}

void appendHelpGlyph(std::string& out, char32_t ch) { out += toUtf8(ch == helpNoBreakBlank ? U' ' : ch); }
