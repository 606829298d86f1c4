#pragma once
// Text on the screen: the cells each character takes and the hot keys of texts; with the codecs
// of UTF-8 (the program and the file system) and code page 437 (data blocks) from text/.
#include <string>
#include <string_view>

#include "text/cp437.h"
#include "text/utf8.h"

// Screen cells: 2 for a double-width character, 0 for a combining mark (it goes over the character
// before it), 1 for the rest.
int charWidth(char32_t c);
// Whether s[i] is drawn as part of the character before it: a zero-width joiner and the character it
// joins on (an emoji sequence is drawn as its first picture, in the cells of that one, as terminals
// draw the whole sequence).
// Asked for every character drawn, so kept where it can be inlined.
inline bool isJoined(std::u32string_view s, size_t i) {
    constexpr char32_t zeroWidthJoiner = 0x200D;
    return s[i] == zeroWidthJoiner || (i > 0 && s[i - 1] == zeroWidthJoiner);
}
// The cells s[i] takes in its text: none when it is joined on.
int cellsAt(std::u32string_view s, size_t i);
int textWidth(std::u32string_view s);
// How many characters from the start of `s` fit in `cells`, so that a text is cut at a cell boundary.
size_t fittingLength(std::u32string_view s, int cells);

// A text with its hot key between tildes: the shown length (tildes dropped) and the hot character.
int cstrlen(std::u32string_view s);
char32_t hotKey(std::u32string_view s);
