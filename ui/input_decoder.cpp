#include "ui/input_decoder.h"

#include <algorithm>
#include <cwchar>
#include <vector>

#include "ui/text.h"

namespace {
constexpr size_t longestSequence = 32;  // longer parameters belong to no key
constexpr long long doubleClickMs = 300;

// The shift keys in an xterm modifier parameter (1 + Shift 1, Alt 2, Ctrl 4, Meta 8).
ushort shiftsOf(int modifier) {
    if (modifier < 2) return 0;
    int bits = modifier - 1;
    ushort s = 0;
    if (bits & 1) s |= kbShift;
    if (bits & (2 | 8)) s |= kbAltShift;
    if (bits & 4) s |= kbCtrlShift;
    return s;
}

// The numbers of a parameter string such as "1;5"; a missing number is 0.
std::vector<int> numbersOf(std::string_view p) {
    std::vector<int> n;
    if (p.empty()) return n;
    n.push_back(0);
    for (char c : p) {
        if (c == ';') n.push_back(0);
        else n.back() = std::min(n.back() * 10 + (c - '0'), 9999);
    }
    return n;
}

ushort functionKey(int n) {
    if (n >= 1 && n <= 10) return ushort(kbF1 + ((n - 1) << 8));
    if (n == 11) return kbF11;
    if (n == 12) return kbF12;
    return 0;
}

// The key of "CSI n ~" (VT and xterm; rxvt also ends it with $, ^ or @).
ushort tildeKey(int n) {
    static constexpr ushort editing[] = {0, kbHome, kbIns, kbDel, kbEnd, kbPgUp, kbPgDn, kbHome, kbEnd};
    if (n >= 1 && n <= 8) return editing[n];
    if (n >= 11 && n <= 15) return functionKey(n - 10);
    if (n >= 17 && n <= 21) return functionKey(n - 11);
    if (n == 23 || n == 24) return functionKey(n - 12);
    return 0;
}

constexpr ushort arrows[] = {kbUp, kbDown, kbRight, kbLeft, kbHome, kbEnd};

// The key of a finalByte letter shared by CSI and SS3: arrows, Home, End and F1 to F4.
ushort letterKey(char finalByte) {
    if (size_t i = std::string_view("ABCDHF").find(finalByte); i != std::string_view::npos) return arrows[i];
    if (finalByte >= 'P' && finalByte <= 'S') return functionKey(finalByte - 'P' + 1);
    return 0;
}

// rxvt's lower-case arrows: a, b, c, d for up, down, right, left.
ushort rxvtArrow(char finalByte) {
    size_t i = std::string_view("abcd").find(finalByte);
    return i == std::string_view::npos ? 0 : arrows[i];
}

struct NamedKey {
    std::string_view name;
    ushort key, shifts;
};
// The screen library's names of the keys it recognises.
constexpr NamedKey namedKeys[] = {
    {"KEY_UP", kbUp, 0},
    {"KEY_DOWN", kbDown, 0},
    {"KEY_LEFT", kbLeft, 0},
    {"KEY_RIGHT", kbRight, 0},
    {"KEY_HOME", kbHome, 0},
    {"KEY_END", kbEnd, 0},
    {"KEY_PPAGE", kbPgUp, 0},
    {"KEY_NPAGE", kbPgDn, 0},
    {"KEY_IC", kbIns, 0},
    {"KEY_DC", kbDel, 0},
    {"KEY_SR", kbUp, kbShift},
    {"KEY_SF", kbDown, kbShift},
    {"KEY_SLEFT", kbLeft, kbShift},
    {"KEY_SRIGHT", kbRight, kbShift},
    {"KEY_SHOME", kbHome, kbShift},
    {"KEY_SEND", kbEnd, kbShift},
    {"KEY_SPREVIOUS", kbPgUp, kbShift},
    {"KEY_SNEXT", kbPgDn, kbShift},
    {"KEY_SIC", kbIns, kbShift},
    {"KEY_SDC", kbDel, kbShift},
    {"KEY_BTAB", kbShiftTab, kbShift},
    {"KEY_BACKSPACE", kbBack, 0},
    {"KEY_ENTER", kbEnter, 0},
};
// Extended names of modified keys ("kHOM5": Home with the xterm modifier 5, Ctrl).
constexpr NamedKey extendedKeys[] = {
    {"UP", kbUp, 0},   {"DN", kbDown, 0}, {"LFT", kbLeft, 0}, {"RIT", kbRight, 0}, {"HOM", kbHome, 0},
    {"END", kbEnd, 0}, {"IC", kbIns, 0},  {"DC", kbDel, 0},   {"PRV", kbPgUp, 0},  {"NXT", kbPgDn, 0},
};
// The numeric keypad's keys that type a character.
struct KeypadKey {
    std::string_view name;
    char32_t ch;
};
constexpr KeypadKey keypadKeys[] = {{"KEY_A1", U'7'}, {"KEY_A3", U'9'}, {"KEY_B2", U'5'}, {"KEY_C1", U'1'},
                                    {"KEY_C3", U'3'}, {"kpADD", U'+'},  {"kpSUB", U'-'},  {"kpMUL", U'*'},
                                    {"kpDIV", U'/'},  {"kpDOT", U'.'},  {"kpCMA", U','},  {"kpZRO", U'0'}};
}  // namespace

bool TInputDecoder::take(TEvent& event) {
    if (events.empty()) return false;
    event = events.front();
    events.pop_front();
    return true;
}

void TInputDecoder::push(ushort keyCode, char32_t charCode, ushort shiftState) {
    TEvent e;
    e.what = evKeyDown;
    e.keyDown.keyCode = keyCode;
    e.keyDown.charCode = charCode;
    e.keyDown.controlKeyState = shiftState;
    events.push_back(e);
}

void TInputDecoder::key(ushort plainKey, ushort shiftState) {
    if (plainKey) push(modifiedKey(plainKey, shiftState), 0, shiftState);
}

void TInputDecoder::putByte(unsigned char b) {
    switch (state) {
    case State::idle: idleByte(b); return;
    case State::escape: escapeByte(b); return;
    case State::csi: csiByte(b); return;
    case State::ss3: ss3Byte(b); return;
    case State::linuxFunction:
        // The Linux console's F1 to F5: CSI [ A to CSI [ E.
        state = State::idle;
        if (b >= 'A' && b <= 'E') key(functionKey(b - 'A' + 1));
        else if (b < 0x20 || b >= 0x7F) putByte(b);
        return;
    case State::oldMouse:
        if (--skip == 0) state = State::idle;
        return;
    }
}

void TInputDecoder::idleByte(unsigned char b) {
    if (!character.empty() || b >= 0x80) characterByte(b);
    else if (b == 0x1B) state = State::escape;
    else if (b < 0x20 || b == 0x7F) control(b);
    else typed(b, false);
}

void TInputDecoder::control(unsigned char b) {
    switch (b) {
    case '\r':
    case '\n': key(kbEnter); break;
    case '\t': key(kbTab); break;
    case 0x7F:
    case 0x08: key(kbBack); break;
    case 0x19: key(kbCtrlY); break;
    default: break;  // no other control key does anything here
    }
}

void TInputDecoder::typed(char32_t c, bool alt) {
    if (alt) {
        if (ushort code = getAltCode(c)) push(code, 0, kbAltShift);
        return;
    }
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return;
    if (c == U' ') {
        push(kbSpace, c, 0);
        return;
    }
    int b = unicodeToCp437(c);
    push(ushort(b > 0 ? b : 0), c, 0);
}

void TInputDecoder::escapeByte(unsigned char b) {
    state = State::idle;
    sequence.clear();
    overlong = false;
    if (b == '[') {
        state = State::csi;
    } else if (b == 'O') {
        state = State::ss3;
    } else if (b == 0x1B) {
        key(kbEsc);
        state = State::escape;
    } else if (b >= 0x80) {
        altCharacter = true;
        characterByte(b);
    } else if (b < 0x20 || b == 0x7F) {
        key(kbEsc);
        control(b);
    } else {
        typed(b, true);
    }
}

void TInputDecoder::gather(unsigned char b) {
    if (sequence.size() < longestSequence) sequence += char(b);
    else overlong = true;
}

void TInputDecoder::csiByte(unsigned char b) {
    if (sequence.empty() && b == '[') {
        state = State::linuxFunction;
        return;
    }
    if (sequence.empty() && b == 'M') {
        // An old-style mouse report the screen library did not take: three bytes follow.
        state = State::oldMouse;
        skip = 3;
        return;
    }
    // rxvt ends a Shift key with '$', which is otherwise an intermediate byte.
    bool rxvtShift = b == '$' && !sequence.empty() && sequence.find_first_not_of("0123456789") == std::string::npos;
    if (!rxvtShift && b >= 0x20 && b <= 0x3F) {
        gather(b);
        return;
    }
    state = State::idle;
    if (rxvtShift || (b >= 0x40 && b <= 0x7E)) {
        csi(char(b));
        return;
    }
    // A byte that can be in no sequence ends this one: what came is no key, and the byte acts.
    if (sequence.empty()) typed(U'[', true);
    putByte(b);
}

void TInputDecoder::ss3Byte(unsigned char b) {
    if ((b >= '0' && b <= '9') || b == ';') {
        gather(b);
        return;
    }
    state = State::idle;
    if (b >= 0x40 && b <= 0x7E) {
        ss3(char(b));
        return;
    }
    if (sequence.empty()) typed(U'O', true);
    putByte(b);
}

void TInputDecoder::csi(char finalByte) {
    if (overlong || sequence.find_first_not_of("0123456789;") != std::string::npos) return;
    std::vector<int> n = numbersOf(sequence);
    ushort shifts = shiftsOf(n.size() > 1 ? n[1] : 1);
    switch (finalByte) {
    case '~': key(tildeKey(n.empty() ? 0 : n[0]), shifts); return;
    case '$': key(tildeKey(n[0]), kbShift); return;
    case '^': key(tildeKey(n.empty() ? 0 : n[0]), kbCtrlShift); return;
    case '@': key(tildeKey(n.empty() ? 0 : n[0]), kbCtrlShift | kbShift); return;
    case 'Z': push(kbShiftTab, 0, kbShift); return;
    default:
        if (ushort k = letterKey(finalByte)) key(k, shifts);
        else if (n.empty()) key(rxvtArrow(finalByte), kbShift);
    }
}

void TInputDecoder::ss3(char finalByte) {
    if (overlong) return;
    std::vector<int> n = numbersOf(sequence);
    if (ushort k = letterKey(finalByte)) {
        key(k, shiftsOf(n.empty() ? 1 : n.back()));
        return;
    }
    if (!n.empty()) return;
    // The numeric keypad in application mode.
    static constexpr std::u32string_view keypad = U"*+,-./0123456789";
    if (finalByte == 'M') key(kbEnter);
    else if (finalByte == 'X') typed(U'=', false);
    else if (finalByte >= 'j' && finalByte <= 'y') typed(keypad[size_t(finalByte - 'j')], false);
    else key(rxvtArrow(finalByte), kbCtrlShift);
}

void TInputDecoder::characterByte(unsigned char b) {
    character += char(b);
    while (!character.empty()) {
        std::mbstate_t st{};
        wchar_t wc = 0;
        size_t n = std::mbrtowc(&wc, character.data(), character.size(), &st);
        if (n == size_t(-2)) return;  // the rest is still to come
        if (n == size_t(-1)) {
            dropFirstCharacterByte();
            return;
        }
        bool alt = altCharacter;
        altCharacter = false;
        character.erase(0, std::max<size_t>(n, 1));
        typed(char32_t(wc), alt);
    }
}

void TInputDecoder::dropFirstCharacterByte() {
    // The first byte starts no character: it goes alone, and what came after it is read again.
    std::string rest = character.substr(1);
    character.clear();
    if (altCharacter) key(kbEsc);
    altCharacter = false;
    for (unsigned char r : rest) putByte(r);
}

void TInputDecoder::expire() {
    switch (state) {
    case State::escape: key(kbEsc); break;
    case State::csi:
        if (sequence.empty()) typed(U'[', true);
        break;
    case State::ss3:
        if (sequence.empty()) typed(U'O', true);
        break;
    default: break;
    }
    state = State::idle;
    while (!character.empty()) dropFirstCharacterByte();
}

void TInputDecoder::putKey(std::string_view name) {
    expire();
    for (const NamedKey& k : namedKeys) {
        if (k.name == name) {
            key(k.key, k.shifts);
            return;
        }
    }
    for (const KeypadKey& k : keypadKeys) {
        if (k.name == name) {
            typed(k.ch, false);
            return;
        }
    }
    // KEY_F(n): beyond F12 the description numbers the modified ones, twelve for each set of shifts.
    if (name.size() > 7 && name.substr(0, 6) == "KEY_F(" && name.back() == ')') {
        std::vector<int> n = numbersOf(name.substr(6, name.size() - 7));
        int f = n.empty() ? 0 : n[0];
        static constexpr ushort shifts[] = {
            0, kbShift, kbCtrlShift, kbCtrlShift | kbShift, kbAltShift, kbAltShift | kbShift};
        if (f >= 1 && f <= 72) key(functionKey((f - 1) % 12 + 1), shifts[(f - 1) / 12]);
        return;
    }
    if (name.size() < 3 || name[0] != 'k') return;
    std::string_view rest = name.substr(1);
    size_t digits = rest.find_first_of("0123456789");
    std::string_view base = rest.substr(0, digits);
    std::string_view modifier = digits == std::string_view::npos ? std::string_view() : rest.substr(digits);
    if (modifier.find_first_not_of("0123456789") != std::string_view::npos) return;
    for (const NamedKey& k : extendedKeys) {
        if (k.name == base) {
            key(k.key, shiftsOf(modifier.empty() ? 2 : numbersOf(modifier)[0]));
            return;
        }
    }
}

void TInputDecoder::putMouse(const TMouseReport& r) {
    expire();
    static constexpr uchar buttons[] = {mbLeftButton, mbRightButton, mbMiddleButton};
    TEvent e;
    e.mouse.where = r.where;
    for (uchar b : buttons) {
        if (!((r.pressed | r.clicked) & b)) continue;
        heldButtons |= b;
        e.what = evMouseDown;
        e.mouse.buttons = heldButtons;
        e.mouse.doubleClick = b == mbLeftButton && heldButtons == mbLeftButton &&
                              r.timeMs - lastPress < doubleClickMs && lastWhere == r.where;
        if (b == mbLeftButton) {
            lastPress = e.mouse.doubleClick ? noPress : r.timeMs;
            lastWhere = r.where;
        }
        events.push_back(e);
        if (r.clicked & b) {
            // A press and its release read together come as one click.
            heldButtons &= uchar(~b);
            e.what = evMouseUp;
            e.mouse.doubleClick = false;
            e.mouse.buttons = heldButtons;
            events.push_back(e);
        }
        return;
    }
    // A release may name several buttons at once (the old mouse reports do not say which one): all go up.
    if (uchar up = r.released & (mbLeftButton | mbRightButton | mbMiddleButton)) {
        heldButtons &= uchar(~up);
        e.what = evMouseUp;
        e.mouse.buttons = heldButtons;
        events.push_back(e);
    } else if (r.moved && heldButtons) {
        e.what = evMouseMove;
        e.mouse.buttons = heldButtons;
        events.push_back(e);
    }
}
