#pragma once
// The terminal's input turned into the framework's events. What comes in: the bytes the terminal sent,
// the keys the screen library already recognised from the terminal's description (by their library
// names, "KEY_HOME", "kHOM5"), and mouse reports. What goes out: key, mouse and wheel events. It looks
// at nothing else, apart from the locale's character encoding for the bytes of a character.
//
// Every key is one event: an escape sequence (CSI or SS3, with or without modifiers) is one key or,
// when it means no key, nothing at all; Esc followed by a printable character or by a key's sequence
// is that key's Alt form; only an Esc that nothing follows is Esc. The numeric keypad in application
// mode types its characters. Mouse reports of the xterm forms (SGR, the old three bytes, rxvt's
// decimal one) are read here too. A paste (between the bracketed-paste marks) is typed text: its
// characters carry kbPaste, its line ends and other controls are dropped. A byte that cannot start or
// continue a character in the locale's encoding is dropped on its own.
#include <deque>
#include <string>
#include <string_view>

#include "ui/event.h"

// One mouse report: the buttons (mb* bits) that went down, went up, or went down and up at once.
struct TMouseReport {
    TPoint where;
    uchar pressed = 0, released = 0, clicked = 0;
    bool moved = false;
    uchar wheel = 0;       // mwUp or mwDown for a turn of the wheel
    long long timeMs = 0;  // when it came, to tell a double click
};

class TInputDecoder {
public:
    void putByte(unsigned char byte);
    void putKey(std::string_view libraryName);
    void putMouse(const TMouseReport& report);
    // The time of what comes next, for the mouse reports read from the bytes.
    void setTime(long long ms) { nowMs = ms; }
    // The input so far ends inside a sequence, a character or a paste, and more may come to complete it.
    bool waiting() const { return state != State::idle || !character.empty() || pasting; }
    // How long to wait for that more: a paste may come in pieces.
    int waitMs(int sequenceMs) const { return pasting ? pasteWaitMs : sequenceMs; }
    static constexpr int pasteWaitMs = 1000;
    // Nothing came to complete it in time: what was gathered is decided as it stands.
    void expire();
    // The next event decoded, if there is one.
    bool take(TEvent& event);
    // Whether a byte was dropped since the last call: typing that was lost is made known.
    bool takeDropped();

private:
    enum class State { idle, escape, csi, ss3, linuxFunction, oldMouse };
    State state = State::idle;
    bool escBefore = false;     // an Esc came before the Esc of this sequence: the key takes Alt
    std::string sequence;       // parameter and intermediate bytes of a CSI or SS3 sequence
    bool overlong = false;      // more of them than any key has
    std::string oldMouse;       // the bytes of an old-style mouse report so far
    std::string character;      // bytes of a character not yet complete
    bool altCharacter = false;  // that character came after an Esc
    bool pasting = false;
    std::string pasteEnd;  // what may be the mark that ends the paste
    bool dropped = false;
    std::deque<TEvent> events;
    uchar heldButtons = 0;
    long long nowMs = 0;
    static constexpr long long noPress = -1000000;
    long long lastPress = noPress;  // time of the last left press that can begin a double click
    TPoint lastWhere;

    void idleByte(unsigned char b);
    void escapeByte(unsigned char b);
    void csiByte(unsigned char b);
    void ss3Byte(unsigned char b);
    void pasteByte(unsigned char b);
    void gather(unsigned char b);
    void characterByte(unsigned char b);
    void dropFirstCharacterByte();
    void typed(char32_t c, bool alt);
    void control(unsigned char b);
    void csi(char finalByte);
    void ss3(char finalByte);
    // The Alt of a sequence that an Esc came before; the first Esc of a sequence that means no key
    // stands alone.
    ushort sequenceAlt();
    void lostEsc();
    void key(ushort plainKey, ushort shiftState = 0);
    void push(ushort keyCode, char32_t charCode, ushort shiftState);
    void mouseReport(int code, int x, int y, bool release);
    void mouse(const TMouseReport& report);
};
