#include "ui/keys.h"

namespace {
// Scan codes of A to Z.
constexpr uchar letterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                  0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
}  // namespace

char32_t upperCase(char32_t c) {
    if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
    switch (c) {
    case U'á': return U'Á';
    case U'é': return U'É';
    case U'í': return U'Í';
    case U'ó': return U'Ó';
    case U'ö': return U'Ö';
    case U'ő': return U'Ő';
    case U'ú': return U'Ú';
    case U'ü': return U'Ü';
    case U'ű': return U'Ű';
    default: return c;
    }
}

ushort getAltCode(char32_t c) {
    c = upperCase(c);
    if (c >= 'A' && c <= 'Z') return ushort(letterScan[c - 'A'] << 8);
    return 0;
}

char32_t getAltChar(ushort keyCode) {
    if ((keyCode & 0xFF) != 0) return 0;
    for (int i = 0; i < 26; ++i)
        if (letterScan[i] == (keyCode >> 8)) return char32_t('A' + i);
    return 0;
}
