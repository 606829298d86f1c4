#include "ui/input_decoder.h"

#include <algorithm>
#include <vector>

#include "text/locale_codec.h"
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
    if (n >= 1 && n <= 8) return editing[n];  // 1 and 4 are Find and Select: Home and End
    if (n >= 11 && n <= 15) return functionKey(n - 10);
    if (n >= 17 && n <= 21) return functionKey(n - 11);
    if (n == 23 || n == 24) return functionKey(n - 12);
    return 0;
}

constexpr ushort arrows[] = {kbUp, kbDown, kbRight, kbLeft, kbHome, kbEnd};

// The key of a final letter shared by CSI and SS3: arrows, Home, End and F1 to F4.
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
    // VT220's Find and Select stand where Home and End are; terminal descriptions name them so.
    {"KEY_FIND", kbHome, 0},
    {"KEY_SELECT", kbEnd, 0},
    {"KEY_SFIND", kbHome, kbShift},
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
// The numeric keypad's keys that type a character, where the library recognised them by a
// description's name (the SS3 forms of application mode are read here, not by the library).
struct KeypadKey {
    std::string_view name;
    char32_t ch;
};
constexpr KeypadKey keypadKeys[] = {{"KEY_A1", U'7'}, {"KEY_A3", U'9'}, {"KEY_B2", U'5'}, {"KEY_C1", U'1'},
                                    {"KEY_C3", U'3'}, {"kpADD", U'+'},  {"kpSUB", U'-'},  {"kpMUL", U'*'},
                                    {"kpDIV", U'/'},  {"kpDOT", U'.'},  {"kpCMA", U','},  {"kpZRO", U'0'}};

// The keypad's characters in application mode, SS3 j to y, whatever a description calls them.
constexpr std::u32string_view keypadCharacters = U"*+,-./0123456789";

// Mouse buttons by the number the xterm reports give them (0 left, 1 middle, 2 right).
constexpr uchar reportButtons[] = {mbLeftButton, mbMiddleButton, mbRightButton};

// The mark that ends a paste.
constexpr std::string_view pasteEndMark = "\033[201~";
}  // namespace

bool TInputDecoder::take(TEvent& event) {
    if (events.empty()) return false;
    event = events.front();
    events.pop_front();
    return true;
}

bool TInputDecoder::takeDropped() {
    bool d = dropped;
    dropped = false;
    return d;
}

void TInputDecoder::push(ushort keyCode, char32_t charCode, ushort shiftState) {
    TEvent e;
    e.what = evKeyDown;
    e.keyDown.keyCode = keyCode;
    e.keyDown.charCode = charCode;
    e.keyDown.controlKeyState = shiftState;
    events.push_back(e);
    // A key ends any press whose release never came: the buttons count as released.
    heldButtons = 0;
}

void TInputDecoder::key(ushort plainKey, ushort shiftState) {
    if (plainKey) push(modifiedKey(plainKey, shiftState), 0, shiftState);
}

void TInputDecoder::putByte(unsigned char b) {
    if (pasting) {
        pasteByte(b);
        return;
    }
    switch (state) {
    case State::idle: idleByte(b); return;
    case State::escape: escapeByte(b); return;
    case State::csi: csiByte(b); return;
    case State::ss3: ss3Byte(b); return;
    case State::linuxFunction:
        // The Linux console's F1 to F5: CSI [ A to CSI [ E.
        state = State::idle;
        if (b >= 'A' && b <= 'E') {
            key(functionKey(b - 'A' + 1), sequenceAlt());
        } else {
            lostEsc();
            if (b < 0x20 || b >= 0x7F) putByte(b);
        }
        return;
    case State::oldMouse:
        oldMouse += char(b);
        if (oldMouse.size() == 3) {
            state = State::idle;
            if (escBefore) lostEsc();
            auto at = [&](size_t k) { return int((unsigned char)oldMouse[k]); };
            mouseReport(at(0) - 32, at(1) - 33, at(2) - 33, false);
        }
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
    case 0x0C: key(kbCtrlL); break;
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
    ushort paste = pasting ? kbPaste : 0;
    if (c == U' ') {
        push(kbSpace, c, paste);
        return;
    }
    int b = unicodeToCp437(c);
    push(ushort(b > 0 ? b : 0), c, paste);
}

ushort TInputDecoder::sequenceAlt() {
    bool alt = escBefore;
    escBefore = false;
    return alt ? kbAltShift : 0;
}

void TInputDecoder::lostEsc() {
    if (escBefore) key(kbEsc);
    escBefore = false;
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
        // Esc, Esc: the first is Alt for what the second begins, unless nothing key-like follows.
        lostEsc();
        escBefore = true;
        state = State::escape;
    } else if (b >= 0x80) {
        lostEsc();
        altCharacter = true;
        characterByte(b);
    } else if (b < 0x20 || b == 0x7F) {
        lostEsc();
        key(kbEsc);
        control(b);
    } else {
        lostEsc();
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
        // An old-style mouse report: three bytes follow.
        state = State::oldMouse;
        oldMouse.clear();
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
    lostEsc();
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
    lostEsc();
    if (sequence.empty()) typed(U'O', true);
    putByte(b);
}

void TInputDecoder::csi(char finalByte) {
    if (!overlong && sequence.size() > 1 && sequence[0] == '<' && (finalByte == 'M' || finalByte == 'm') &&
        sequence.find_first_not_of("0123456789;", 1) == std::string::npos) {
        // An SGR mouse report: button;column;row, M for a press or a move, m for a release.
        std::vector<int> n = numbersOf(std::string_view(sequence).substr(1));
        lostEsc();
        if (n.size() == 3) mouseReport(n[0], n[1] - 1, n[2] - 1, finalByte == 'm');
        return;
    }
    if (overlong || sequence.find_first_not_of("0123456789;") != std::string::npos) {
        lostEsc();
        return;
    }
    std::vector<int> n = numbersOf(sequence);
    if (finalByte == '~' && !n.empty() && n[0] == 200) {
        lostEsc();
        pasting = true;
        pasteEnd.clear();
        return;
    }
    if (finalByte == 'M' && n.size() == 3) {
        // rxvt's mouse report: the button as the old form codes it, column and row from 1.
        lostEsc();
        mouseReport(n[0] - 32, n[1] - 1, n[2] - 1, false);
        return;
    }
    ushort alt = sequenceAlt();
    ushort shifts = shiftsOf(n.size() > 1 ? n[1] : 1) | alt;
    switch (finalByte) {
    case '~': key(tildeKey(n.empty() ? 0 : n[0]), shifts); return;
    case '$': key(tildeKey(n[0]), kbShift | alt); return;
    case '^': key(tildeKey(n.empty() ? 0 : n[0]), kbCtrlShift | alt); return;
    case '@': key(tildeKey(n.empty() ? 0 : n[0]), kbCtrlShift | kbShift | alt); return;
    case 'Z': push(kbShiftTab, 0, kbShift | alt); return;
    default:
        if (ushort k = letterKey(finalByte)) {
            // Old xterms give the modifier as the only parameter: CSI 5 D is Ctrl+Left.
            if (n.size() == 1) shifts = shiftsOf(n[0]) | alt;
            key(k, shifts);
        } else if (n.empty()) {
            key(rxvtArrow(finalByte), kbShift | alt);
        }
    }
}

void TInputDecoder::ss3(char finalByte) {
    if (overlong) {
        lostEsc();
        return;
    }
    std::vector<int> n = numbersOf(sequence);
    ushort alt = sequenceAlt();
    if (ushort k = letterKey(finalByte)) {
        key(k, shiftsOf(n.empty() ? 1 : n.back()) | alt);
        return;
    }
    if (!n.empty()) return;
    // The numeric keypad in application mode.
    if (finalByte == 'M') key(kbEnter, alt);
    else if (finalByte == 'X') typed(U'=', alt);
    else if (finalByte >= 'j' && finalByte <= 'y') typed(keypadCharacters[size_t(finalByte - 'j')], alt);
    else key(rxvtArrow(finalByte), kbCtrlShift | alt);
}

void TInputDecoder::pasteByte(unsigned char b) {
    if (!pasteEnd.empty() || b == 0x1B) {
        pasteEnd += char(b);
        if (pasteEndMark.substr(0, pasteEnd.size()) == pasteEnd) {
            if (pasteEnd.size() == pasteEndMark.size()) {
                pasting = false;
                pasteEnd.clear();
                while (!character.empty()) dropFirstCharacterByte();
            }
            return;
        }
        // Not the end: the Esc is left out, what came after it is pasted text.
        std::string rest = pasteEnd.substr(1);
        pasteEnd.clear();
        for (unsigned char r : rest) pasteByte(r);
        return;
    }
    // Line ends, tabs and the other controls of a paste press no key.
    if (b < 0x20 || b == 0x7F) return;
    characterByte(b);
}

void TInputDecoder::characterByte(unsigned char b) {
    character += char(b);
    while (!character.empty()) {
        LocaleChar c = decodeLocaleChar(character);
        if (c.length < 0) return;  // the rest is still to come
        if (c.length == 0) {
            dropFirstCharacterByte();
            return;
        }
        bool alt = altCharacter;
        altCharacter = false;
        character.erase(0, size_t(c.length));
        typed(c.code, alt);
    }
}

void TInputDecoder::dropFirstCharacterByte() {
    // The first byte starts no character: it goes alone, and what came after it is read again.
    std::string rest = character.substr(1);
    character.clear();
    dropped = true;
    if (altCharacter) key(kbEsc);
    altCharacter = false;
    for (unsigned char r : rest) putByte(r);
}

void TInputDecoder::expire() {
    if (pasting) {
        // The paste's end never came: what was pasted is typed, and keys act again.
        pasting = false;
        pasteEnd.clear();
    }
    switch (state) {
    case State::escape:
        lostEsc();
        key(kbEsc);
        break;
    case State::csi:
        lostEsc();
        if (sequence.empty()) typed(U'[', true);
        break;
    case State::ss3:
        lostEsc();
        if (sequence.empty()) typed(U'O', true);
        break;
    default: lostEsc(); break;
    }
    state = State::idle;
    while (!character.empty()) dropFirstCharacterByte();
}

void TInputDecoder::putKey(std::string_view name) {
    // Inside a paste the library's keys are pasted bytes it took for keys: they do not act.
    if (pasting) return;
    // Esc before a key the library recognised: that key with Alt.
    bool alt = state == State::escape;
    if (alt) {
        state = State::idle;
        lostEsc();
    } else {
        expire();
    }
    const ushort altShift = alt ? kbAltShift : 0;
    for (const NamedKey& k : namedKeys) {
        if (k.name == name) {
            key(k.key, k.shifts | altShift);
            return;
        }
    }
    for (const KeypadKey& k : keypadKeys) {
        if (k.name == name) {
            typed(k.ch, alt);
            return;
        }
    }
    // KEY_F(n): beyond F12 the description numbers the modified ones, twelve for each set of shifts.
    if (name.size() > 7 && name.substr(0, 6) == "KEY_F(" && name.back() == ')') {
        std::vector<int> n = numbersOf(name.substr(6, name.size() - 7));
        int f = n.empty() ? 0 : n[0];
        static constexpr ushort shifts[] = {
            0, kbShift, kbCtrlShift, kbCtrlShift | kbShift, kbAltShift, kbAltShift | kbShift};
        if (f >= 1 && f <= 72) key(functionKey((f - 1) % 12 + 1), shifts[(f - 1) / 12] | altShift);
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
            key(k.key, shiftsOf(modifier.empty() ? 2 : numbersOf(modifier)[0]) | altShift);
            return;
        }
    }
}

void TInputDecoder::mouseReport(int code, int x, int y, bool release) {
    if (code < 0 || x < 0 || y < 0) return;
    TMouseReport r;
    r.where = {x, y};
    r.timeMs = nowMs;
    int button = code & 3;
    if (code & 64) {
        // The wheel: 64 a turn up, 65 down (66 and 67 sideways, which nothing here scrolls).
        r.wheel = button == 0 ? mwUp : button == 1 ? mwDown : 0;
        if (r.wheel && !release) mouse(r);
        return;
    }
    if (code & 128) return;  // buttons beyond the third
    if (release) r.released = button < 3 ? reportButtons[button] : uchar(mbLeftButton | mbMiddleButton | mbRightButton);
    else if (code & 32) r.moved = true;  // a move, with a button held or (button 3) none
    else if (button == 3) r.released = mbLeftButton | mbMiddleButton | mbRightButton;  // the old form's release
    else r.pressed = reportButtons[button];
    mouse(r);
}

void TInputDecoder::putMouse(const TMouseReport& r) {
    expire();
    mouse(r);
}

void TInputDecoder::mouse(const TMouseReport& r) {
    static constexpr uchar buttons[] = {mbLeftButton, mbRightButton, mbMiddleButton};
    TEvent e;
    e.mouse.where = r.where;
    if (r.wheel) {
        e.what = evMouseWheel;
        e.mouse.wheel = r.wheel;
        e.mouse.buttons = heldButtons;
        events.push_back(e);
        return;
    }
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
