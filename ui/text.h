#pragma once
// Text conversions at the view boundary: UTF-8 from the program, code page 437 in data blocks,
// Unicode code points on the screen.
#include <string>
#include <string_view>

std::u32string fromUtf8(std::string_view s);
std::string toUtf8(std::u32string_view s);
std::string toUtf8(char32_t c);

char32_t cp437ToUnicode(unsigned char c);
// The code-page-437 byte of a character, or -1 when the code page has none.
int unicodeToCp437(char32_t c);
std::u32string fromCp437(std::string_view bytes);

// A text with its hot key between tildes: the shown length (tildes dropped) and the hot character.
int cstrlen(std::u32string_view s);
char32_t hotKey(std::u32string_view s);
