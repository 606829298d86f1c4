#pragma once
// The terminal's input turned into the framework's events. What comes in: the bytes the terminal sent,
// the keys the screen library already recognised from the terminal's description (by their library
// names, "KEY_HOME", "kHOM5"), and mouse reports. What goes out: key and mouse events. It looks at
// nothing else, apart from the locale's character encoding for the bytes of a character.
//
// Every key is one event: an escape sequence (CSI or SS3, with or without modifiers) is one key or,
// when it means no key, nothing at all; Esc followed by a printable character is that character's Alt
// form; only an Esc that nothing follows is Esc. A byte that cannot start or continue a character in
// the locale's encoding is dropped on its own.
#include <deque>
#include <string>
#include <string_view>

#include "ui/event.h"

// One mouse report: the buttons (mb* bits) that went down, went up, or went down and up at once.
struct TMouseReport {
    TPoint where;
    uchar pressed = 0, released = 0, clicked = 0;
    bool moved = false;
    long long timeMs = 0;  // when it came, to tell a double click
};

class TInputDecoder {
public:
    void putByte(unsigned char byte);
    void putKey(std::string_view libraryName);
    void putMouse(const TMouseReport& report);
    // The input so far ends inside a sequence or a character, and more may come to complete it.
    bool waiting() const { return state != State::idle || !character.empty(); }
    // Nothing came to complete it in time: what was gathered is decided as it stands.
    void expire();
    // The next event decoded, if there is one.
    bool take(TEvent& event);

private:
    enum class State { idle, escape, csi, ss3, linuxFunction, oldMouse };
    State state = State::idle;
    std::string sequence;       // parameter and intermediate bytes of a CSI or SS3 sequence
    bool overlong = false;      // more of them than any key has
    int skip = 0;               // bytes of an old-style mouse report still to come
    std::string character;      // bytes of a character not yet complete
    bool altCharacter = false;  // that character came after an Esc
    std::deque<TEvent> events;
    uchar heldButtons = 0;
    static constexpr long long noPress = -1000000;
    long long lastPress = noPress;  // time of the last left press that can begin a double click
    TPoint lastWhere;

    void idleByte(unsigned char b);
    void escapeByte(unsigned char b);
    void csiByte(unsigned char b);
    void ss3Byte(unsigned char b);
    void gather(unsigned char b);
    void characterByte(unsigned char b);
    void dropFirstCharacterByte();
    void typed(char32_t c, bool alt);
    void control(unsigned char b);
    void csi(char finalByte);
    void ss3(char finalByte);
    void key(ushort plainKey, ushort shiftState = 0);
    void push(ushort keyCode, char32_t charCode, ushort shiftState);
};
