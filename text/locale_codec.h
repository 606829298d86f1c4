#pragma once
// The character encoding of the terminal and of file names: the locale's (LC_CTYPE), or the one that
// the name of a locale which is not installed gives. UTF-8 goes through the UTF-8 codec unchanged;
// any other encoding through the C library's converters.
#include <string>
#include <string_view>

// Sets the locale from the environment. A locale that is not installed but names its encoding is
// still used with that encoding: UTF-8 as C.UTF-8; another one for typed characters and file names,
// while the screen shows what the C locale can.
void useEnvironmentLocale();
// The encoding to use from now on in place of the locale's; empty to follow the locale again.
void overrideLocaleEncoding(std::string_view codeset);
// The encoding in use, as the converters name it.
std::string localeEncoding();
bool localeEncodingIsUtf8();

// One character at the start of `bytes` in the encoding in use: its code point and its length; the
// length is 0 when the bytes start no character, and -1 when they are the start of one still to come.
struct LocaleChar {
    char32_t code;
    int length;
};
LocaleChar decodeLocaleChar(std::string_view bytes);

// Bytes in the encoding in use as text, leniently: a byte that starts no character is kept as the
// code point that toLocale turns back into that byte (as fromUtf8 keeps it).
std::u32string fromLocale(std::string_view bytes);
// Text as bytes in the encoding in use; a character the encoding lacks becomes '?'.
std::string toLocale(std::u32string_view text);
