#pragma once
// UTF-8, the one codec of the program: strict where bytes must be well-formed, lenient (every byte
// kept) for names from outside.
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
// The code point that keeps `byte`, for the other codecs' bytes that start no character.
char32_t escapedByte(unsigned char byte);
std::string toUtf8(std::u32string_view s);
std::string toUtf8(char32_t c);

// `text` in at most `columns` characters: whole when it fits, else "..." and its end, so that what
// ends it (a device's own name, say) still shows.
std::string keepEnd(std::string_view text, size_t columns);
