#pragma once
// How a character of the screen is shown when the locale's character set may not have it. A UTF-8
// locale has every character. In another one, a character the set has is shown as it is; frame lines,
// shades, blocks, arrows and bullets come from the terminal's own line-drawing set (the VT100 one that
// terminal descriptions map); an accented letter becomes its letter without the accent (ö: o); a few
// signs have an ASCII look-alike; anything else is a question mark.
#include <functional>

struct TGlyph {
    enum Kind { character, lineDrawing };
    Kind kind = character;
    // For a character, the character to show; for line drawing, the letter of the VT100 set ('q' for ─).
    char32_t ch = U' ';
    friend bool operator==(const TGlyph&, const TGlyph&) = default;
};

// How `c` is shown in a character set that has the characters `inCharset` says it has.
TGlyph fallbackGlyph(char32_t c, const std::function<bool(char32_t)>& inCharset);

// Whether the locale's character encoding (LC_CTYPE) is UTF-8, and whether it has a character.
bool localeIsUtf8();
bool localeHas(char32_t c);
// Whether the locale draws `c` as it is in the cells the screen gives it: it has the character, and
// takes as many columns for it (EUC-JP draws the accented letters and the frames two wide).
bool localeDrawsInItsCells(char32_t c);
