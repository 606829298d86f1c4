#pragma once
// Code page 437, the character set of the program's data blocks and its files' time texts.
#include <string>
#include <string_view>

char32_t cp437ToUnicode(unsigned char c);
// The code-page-437 byte of a character, or -1 when the code page has none.
int unicodeToCp437(char32_t c);
std::u32string fromCp437(std::string_view bytes);
