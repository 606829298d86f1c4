#pragma once
#include "ui/geometry.h"
#include "ui/keys.h"

struct MouseEventType {
    TPoint where;
    uchar buttons = 0;
    bool doubleClick = false;
    uchar wheel = 0;  // for evMouseWheel: mwUp or mwDown
};

struct KeyDownEvent {
    ushort keyCode = 0;     // kb* code; for a character, its code-page-437 byte in the low byte
    char32_t charCode = 0;  // the character typed, 0 for keys that are not characters
    ushort controlKeyState = 0;
};

// The character of a key that may act as a command (a hot letter, Space on a button or a list):
// none for a character of a paste, which is only ever typed.
inline char32_t actingChar(const KeyDownEvent& k) { return (k.controlKeyState & kbPaste) ? 0 : k.charCode; }

struct MessageEvent {
    ushort command = 0;
    void* infoPtr = nullptr;
};

struct TEvent {
    ushort what = evNothing;
    MouseEventType mouse;
    KeyDownEvent keyDown;
    MessageEvent message;
};

// A command or broadcast event.
inline TEvent messageEvent(ushort what, ushort command, void* infoPtr = nullptr) {
    TEvent e;
    e.what = what;
    e.message.command = command;
    e.message.infoPtr = infoPtr;
    return e;
}
