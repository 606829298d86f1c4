#pragma once
// Text at the view boundary: UTF-8 from the program and the file system, code page 437 in data
// blocks, Unicode code points on the screen, and the screen cells each of them takes.
#include <string>
#include <string_view>

// One well-formed UTF-8 sequence at the start of some bytes: its code point and its length in
// bytes; the length is 0 when the bytes start no such sequence (overlong forms, surrogates and
// values past U+10FFFF are not well-formed).
struct Utf8Char {
    char32_t code;
    int length;
};
Utf8Char decodeUtf8(std::string_view bytes);
// True when all of `bytes` are well-formed UTF-8.
bool isUtf8(std::string_view bytes);

// Decodes leniently, for names from outside: a byte that starts no well-formed sequence becomes a
// code point of its own that toUtf8 turns back into that byte, so such a name survives the round
// trip; it is shown as U+FFFD.
std::u32string fromUtf8(std::string_view s);
bool isEscapedByte(char32_t c);
std::string toUtf8(std::u32string_view s);
std::string toUtf8(char32_t c);

char32_t cp437ToUnicode(unsigned char c);
// The code-page-437 byte of a character, or -1 when the code page has none.
int unicodeToCp437(char32_t c);
std::u32string fromCp437(std::string_view bytes);

// Screen cells: 2 for a double-width character, 0 for a combining mark (it goes over the character
// before it), 1 for the rest.
int charWidth(char32_t c);
int textWidth(std::u32string_view s);
// How many characters from the start of `s` fit in `cells`, so that a text is cut at a cell boundary.
size_t fittingLength(std::u32string_view s, int cells);

// A text with its hot key between tildes: the shown length (tildes dropped) and the hot character.
int cstrlen(std::u32string_view s);
char32_t hotKey(std::u32string_view s);
