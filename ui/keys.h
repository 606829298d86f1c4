#pragma once
// Event kinds, key codes, mouse buttons and the standard commands, with the classic values.
#include <cstdint>

using ushort = uint16_t;
using uchar = uint8_t;

// Event kinds.
inline constexpr ushort evNothing = 0x0000, evMouseDown = 0x0001, evMouseUp = 0x0002, evMouseMove = 0x0004,
                        evMouseAuto = 0x0008, evKeyDown = 0x0010, evMouseWheel = 0x0020, evCommand = 0x0100,
                        evBroadcast = 0x0200;
inline constexpr ushort evMouse = 0x002F, evKeyboard = 0x0010, evMessage = 0xFF00;

// Mouse buttons, and the directions of a turn of the wheel.
inline constexpr uchar mbLeftButton = 0x01, mbRightButton = 0x02, mbMiddleButton = 0x04;
inline constexpr uchar mwUp = 0x01, mwDown = 0x02;
// The lines a turn of the wheel scrolls.
inline constexpr int wheelLines = 3;

// Shift states. A character of a paste carries kbPaste: it is text to type, never a key that acts.
inline constexpr ushort kbShift = 0x0003, kbCtrlShift = 0x0004, kbAltShift = 0x0008, kbPaste = 0x0800;

// Standard commands.
inline constexpr ushort cmValid = 0, cmQuit = 1, cmError = 2, cmMenu = 3, cmClose = 4, cmZoom = 5, cmResize = 6,
                        cmNext = 7, cmPrev = 8, cmHelp = 9, cmOK = 10, cmCancel = 11, cmYes = 12, cmNo = 13,
                        cmDefault = 14;
// Broadcasts of the view layer itself.
inline constexpr ushort cmReceivedFocus = 50, cmReleasedFocus = 51, cmCommandSetChanged = 52, cmScrollBarChanged = 53,
                        cmScrollBarClicked = 54, cmSelectWindowNum = 55, cmListItemSelected = 56;

// Key codes: scan code in the high byte, character in the low byte.
inline constexpr ushort kbNoKey = 0x0000, kbEsc = 0x011B, kbBack = 0x0E08, kbTab = 0x0F09, kbShiftTab = 0x0F00,
                        kbEnter = 0x1C0D, kbSpace = 0x3920, kbCtrlL = 0x260C, kbCtrlY = 0x1519, kbF1 = 0x3B00,
                        kbF2 = 0x3C00, kbF3 = 0x3D00, kbF4 = 0x3E00, kbF5 = 0x3F00, kbF6 = 0x4000, kbF7 = 0x4100,
                        kbF8 = 0x4200, kbF9 = 0x4300, kbF10 = 0x4400, kbHome = 0x4700, kbUp = 0x4800, kbPgUp = 0x4900,
                        kbLeft = 0x4B00, kbRight = 0x4D00, kbEnd = 0x4F00, kbDown = 0x5000, kbPgDn = 0x5100,
                        kbIns = 0x5200, kbDel = 0x5300, kbCtrlLeft = 0x7300, kbCtrlRight = 0x7400, kbCtrlPgUp = 0x8400,
                        kbCtrlPgDn = 0x7600, kbCtrlHome = 0x7700, kbCtrlEnd = 0x7500, kbF11 = 0x8500, kbF12 = 0x8600,
                        kbCtrlUp = 0x8D00, kbCtrlDown = 0x9100, kbShiftIns = 0x0500, kbShiftDel = 0x0700,
                        kbAltSpace = 0x0200;
inline constexpr ushort kbAltQ = 0x1000, kbAltW = 0x1100, kbAltE = 0x1200, kbAltR = 0x1300, kbAltT = 0x1400,
                        kbAltY = 0x1500, kbAltU = 0x1600, kbAltI = 0x1700, kbAltO = 0x1800, kbAltP = 0x1900,
                        kbAltA = 0x1E00, kbAltS = 0x1F00, kbAltD = 0x2000, kbAltF = 0x2100, kbAltG = 0x2200,
                        kbAltH = 0x2300, kbAltJ = 0x2400, kbAltK = 0x2500, kbAltL = 0x2600, kbAltZ = 0x2C00,
                        kbAltX = 0x2D00, kbAltC = 0x2E00, kbAltV = 0x2F00, kbAltB = 0x3000, kbAltN = 0x3100,
                        kbAltM = 0x3200;

// The Alt key code of a printable ASCII character, as the PC keyboard gives it for the key that carries
// the character (Alt+< is Alt+,); 0 for the others. And back: the unshifted character of an Alt key code.
ushort getAltCode(char32_t c);
char32_t getAltChar(ushort keyCode);
// The code of a cursor, editing or function key (kbUp ... kbDel, kbF1 ... kbF12) pressed with the
// shift keys in `shiftState` (kbShift, kbCtrlShift, kbAltShift): Alt before Ctrl before Shift, as the
// PC keyboard gives them.
ushort modifiedKey(ushort plainKey, ushort shiftState);
// Upper case of the letters this program's texts use (ASCII and the Hungarian accented ones).
char32_t upperCase(char32_t c);
