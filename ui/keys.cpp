/*
 * Converts between characters and PC key codes, which hold a scan code in the high byte and a
 * character in the low one. getAltCode and getAltChar search the same two tables in opposite
 * directions, while modifiedKey works from a third table and, for F1 to F10, from plain
 * arithmetic. Nothing here keeps state. A failed Alt lookup gives 0, but a key unknown to
 * modifiedKey comes back as it was.
 */
#include "ui/keys.h"

namespace {
// Scan codes of A to Z.
constexpr uchar letterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                  0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// The other keys with an Alt code: the key's character, its shifted one, the Alt code's high byte.
struct AltKey {
    char plain, shifted;
    uchar scan;
};
// Space has 0x02 here, not the 0x39 of kbSpace, so that Alt+Space gives kbAltSpace (0x0200).
constexpr AltKey otherAltKeys[] = {
    {'1', '!', 0x78}, {'2', '@', 0x79}, {'3', '#', 0x7A}, {'4', '$', 0x7B},  {'5', '%', 0x7C}, {'6', '^', 0x7D},
    {'7', '&', 0x7E}, {'8', '*', 0x7F}, {'9', '(', 0x80}, {'0', ')', 0x81},  {'-', '_', 0x82}, {'=', '+', 0x83},
    {'[', '{', 0x1A}, {']', '}', 0x1B}, {';', ':', 0x27}, {'\'', '"', 0x28}, {'`', '~', 0x29}, {'\\', '|', 0x2B},
    {',', '<', 0x33}, {'.', '>', 0x34}, {'/', '?', 0x35}, {' ', ' ', 0x02}};

// A key with Shift, with Ctrl and with Alt, as the PC keyboard gives them.
struct ModifiedKey {
    ushort plain, shift, ctrl, alt;
};
constexpr ModifiedKey modifiedKeys[] = {
    {kbUp, kbUp, kbCtrlUp, 0x9800},          {kbDown, kbDown, kbCtrlDown, 0xA000}, {kbLeft, kbLeft, kbCtrlLeft, 0x9B00},
    {kbRight, kbRight, kbCtrlRight, 0x9D00}, {kbHome, kbHome, kbCtrlHome, 0x9700}, {kbEnd, kbEnd, kbCtrlEnd, 0x9F00},
    {kbPgUp, kbPgUp, kbCtrlPgUp, 0x9900},    {kbPgDn, kbPgDn, kbCtrlPgDn, 0xA100}, {kbIns, kbShiftIns, 0x0400, 0xA200},
    {kbDel, kbShiftDel, 0x0600, 0xA300},     {kbF11, 0x8700, 0x8900, 0x8B00},      {kbF12, 0x8800, 0x8A00, 0x8C00}};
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
    // For 'f' the index is 5 and the scan code 0x21, giving 0x2100, which is kbAltF.
    if (c >= 'A' && c <= 'Z') return ushort(letterScan[c - 'A'] << 8);
    for (const AltKey& k : otherAltKeys)
        if (c == char32_t(k.plain) || c == char32_t(k.shifted)) return ushort(k.scan << 8);
    return 0;
}

char32_t getAltChar(ushort keyCode) {
    // An Alt code has no character in its low byte. Without this test kbCtrlY (0x1519) would pass
    // for Alt+Y, as both have scan code 0x15.
    if ((keyCode & 0xFF) != 0) return 0;
    for (int i = 0; i < 26; ++i)
        if (letterScan[i] == (keyCode >> 8)) return char32_t('A' + i);
    for (const AltKey& k : otherAltKeys)
        if (k.scan == (keyCode >> 8)) return char32_t(k.plain);
    return 0;
}

ushort modifiedKey(ushort plainKey, ushort shiftState) {
    bool alt = shiftState & kbAltShift, ctrl = shiftState & kbCtrlShift, shift = shiftState & kbShift;
    if (plainKey >= kbF1 && plainKey <= kbF10) {
        // The codes of F1 to F10 step by 0x100, so F3 gives n = 2 and Alt+F3 gives 0x6A00.
        int n = (plainKey - kbF1) >> 8;
        if (alt) return ushort((0x68 + n) << 8);
        if (ctrl) return ushort((0x5E + n) << 8);
        if (shift) return ushort((0x54 + n) << 8);
        return plainKey;
    }
    for (const ModifiedKey& k : modifiedKeys)
        if (k.plain == plainKey) return alt ? k.alt : ctrl ? k.ctrl : shift ? k.shift : k.plain;
    return plainKey;
}
