#pragma once
#include "ui/geometry.h"
#include "ui/keys.h"

struct MouseEventType {
    TPoint where;
    uchar buttons = 0;
    bool doubleClick = false;
};

struct KeyDownEvent {
    ushort keyCode = 0;     // kb* code; for a character, its code-page-437 byte in the low byte
    char32_t charCode = 0;  // the character typed, 0 for keys that are not characters
    ushort controlKeyState = 0;
};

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
