#pragma once
// Decoding of help-topic bytes. Help files carry no encoding mark: a topic that is valid UTF-8 is
// read as UTF-8, anything else as code page 437.
#include <string>
#include <string_view>
#include <vector>

// One character of a topic's text and the 0-based offset of its first byte.
struct HelpGlyph {
    char32_t ch;
    int byte;
};

// The compiler puts 0xFF (a non-breaking blank in code page 437) inside cross references; it is kept
// as U+00A0 so wrapping never breaks there.
inline constexpr char32_t helpNoBreakBlank = 0x00A0;

// True when `bytes` are valid UTF-8 apart from 0xFF non-breaking blanks.
bool isHelpUtf8(std::string_view bytes);

// The characters of `bytes`, decoded as UTF-8 or code page 437 as above.
std::vector<HelpGlyph> decodeHelpText(std::string_view bytes);

// Appends `ch` as UTF-8; the non-breaking blank is shown as a plain blank.
void appendHelpGlyph(std::string& out, char32_t ch);
