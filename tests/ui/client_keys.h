#pragma once
// What the terminals people use really send for their keys, mouse and pastes, each under the terminal
// type it sets, and the events each must be: for the decoder alone and for the screen library with
// that type's description in front of it.
#include <string>
#include <vector>

#include "ui/event.h"

struct ExpectedEvent {
    ushort what = evKeyDown;
    ushort keyCode = 0;
    char32_t charCode = 0;
    ushort shift = 0;  // the shift state of a key, the buttons of a mouse event
    TPoint where;
    uchar wheel = 0;
};

inline ExpectedEvent keyOf(ushort code, ushort shift = 0) { return {evKeyDown, code, 0, shift, {}, 0}; }
inline ExpectedEvent altOf(ushort plainKey) { return keyOf(modifiedKey(plainKey, kbAltShift), kbAltShift); }
inline ExpectedEvent altLetter(char32_t c) { return keyOf(getAltCode(c), kbAltShift); }
inline ExpectedEvent typedChar(char c, ushort shift = 0) {
    return {evKeyDown, c == ' ' ? kbSpace : ushort(c), char32_t(c), shift, {}, 0};
}
inline ExpectedEvent mouseOf(ushort what, TPoint where, uchar buttons, uchar wheel = 0) {
    return {what, 0, 0, buttons, where, wheel};
}

struct KeyRow {
    std::string bytes;
    std::vector<ExpectedEvent> events;
    bool pause = false;  // only the wait for more decides (a lone Esc)
};

struct TerminalClient {
    const char* name;
    const char* term;  // the terminal type it sets
    std::vector<KeyRow> rows;
};

// The application keypad as VT100, VT220 and PuTTY send it (and xterm with Num Lock off): digits, the
// comma, the minus, the point and Enter; never a function key, whatever a description calls them.
inline std::vector<KeyRow> applicationKeypad() {
    std::vector<KeyRow> rows;
    for (char d = '0'; d <= '9'; ++d) rows.push_back({std::string("\033O") + char('p' + (d - '0')), {typedChar(d)}});
    rows.push_back({"\033Ol", {typedChar(',')}});
    rows.push_back({"\033Om", {typedChar('-')}});
    rows.push_back({"\033On", {typedChar('.')}});
    rows.push_back({"\033OM", {keyOf(kbEnter)}});
    return rows;
}

inline std::vector<TerminalClient> terminalClients() {
    const std::vector<KeyRow> keypad = applicationKeypad();
    auto with = [](std::vector<KeyRow> rows, const std::vector<KeyRow>& more) {
        rows.insert(rows.end(), more.begin(), more.end());
        return rows;
    };
    return {
        {"PuTTY", "putty",
         with(keypad,
              {
                  {"\033[1~", {keyOf(kbHome)}},
                  {"\033[4~", {keyOf(kbEnd)}},
                  {"\033[11~", {keyOf(kbF1)}},
                  {"\033[21~", {keyOf(kbF10)}},
                  {"\033\033[D", {altOf(kbLeft)}},   // Alt+Left
                  {"\033\033OC", {altOf(kbRight)}},  // Alt+Right, cursor keys in application mode
                  {"\033\033[21~", {altOf(kbF10)}},
                  {"\033k", {altLetter('k')}},
              })},
        {"PuTTY as xterm", "xterm-256color",
         with(keypad,
              {
                  {"\033[1~", {keyOf(kbHome)}},
                  {"\033[4~", {keyOf(kbEnd)}},
                  {"\033\033[D", {altOf(kbLeft)}},
              })},
        {"urxvt", "rxvt-unicode-256color",
         with(keypad,
              {
                  {"\033[7~", {keyOf(kbHome)}},
                  {"\033[8~", {keyOf(kbEnd)}},
                  {"\033[1~", {keyOf(kbHome)}},  // Find
                  {"\033[4~", {keyOf(kbEnd)}},   // Select
                  {"\033\033[D", {altOf(kbLeft)}},
                  {"\033\033[C", {altOf(kbRight)}},
                  {"\033\033[21~", {altOf(kbF10)}},
                  {"\033[a", {keyOf(kbUp, kbShift)}},
                  {"\033Od", {keyOf(kbCtrlLeft, kbCtrlShift)}},
                  {"\033[7$", {keyOf(kbHome, kbShift)}},
                  {"\033k", {altLetter('k')}},
              })},
        {"the Linux console",
         "linux",
         {
             {"\033[1~", {keyOf(kbHome)}},
             {"\033[4~", {keyOf(kbEnd)}},
             {"\033[[A", {keyOf(kbF1)}},
             {"\033[[E", {keyOf(kbF5)}},
             {"\033[21~", {keyOf(kbF10)}},
             {"\033[3~", {keyOf(kbDel)}},
             {"\033k", {altLetter('k')}},
             {"\033\033[D", {altOf(kbLeft)}},
         }},
        {"VT220", "vt220",
         with(keypad,
              {
                  {"\033[1~", {keyOf(kbHome)}},  // Find
                  {"\033[4~", {keyOf(kbEnd)}},   // Select
                  {"\033[5~", {keyOf(kbPgUp)}},
                  {"\033[6~", {keyOf(kbPgDn)}},
                  {"\033OP", {keyOf(kbF1)}},
                  {"\033[17~", {keyOf(kbF6)}},
                  {"\033[21~", {keyOf(kbF10)}},
              })},
        {"VT100", "vt100",
         with(keypad,
              {
                  {"\033OP", {keyOf(kbF1)}},
                  {"\033OS", {keyOf(kbF4)}},
                  {"\033OA", {keyOf(kbUp)}},
              })},
        {"xterm", "xterm-256color",
         with(keypad,
              {
                  {"\033[1;5D", {keyOf(kbCtrlLeft, kbCtrlShift)}},
                  {"\033[5D", {keyOf(kbCtrlLeft, kbCtrlShift)}},  // old xterms: the modifier alone
                  {"\033[5C", {keyOf(kbCtrlRight, kbCtrlShift)}},
                  {"\033[2A", {keyOf(kbUp, kbShift)}},
                  {"\033O5D", {keyOf(kbCtrlLeft, kbCtrlShift)}},
                  {"\033[1;3D", {altOf(kbLeft)}},
                  {"\033Ok", {typedChar('+')}},
                  {"\033OH", {keyOf(kbHome)}},
                  {"\033[F", {keyOf(kbEnd)}},
                  {"\033k", {altLetter('k')}},
              })},
        {"xterm-mono",
         "xterm-mono",
         {
             {"\033[1~", {keyOf(kbHome)}},
             {"\033[4~", {keyOf(kbEnd)}},
             {"\033[11~", {keyOf(kbF1)}},
         }},
        {"tmux",
         "screen-256color",
         {
             {"\033[1~", {keyOf(kbHome)}},
             {"\033[4~", {keyOf(kbEnd)}},
             {"\033\033[D", {altOf(kbLeft)}},
         }},
    };
}

// What every terminal may send besides its keys: a lone Esc, two, Ctrl+L, a paste, a stray byte.
inline std::vector<KeyRow> commonRows() {
    return {
        {"\033", {keyOf(kbEsc)}, true},
        {"\033\033", {keyOf(kbEsc), keyOf(kbEsc)}, true},
        {"\x0c", {keyOf(kbCtrlL)}},
        // A paste: its line end presses nothing, its letters press no hot key.
        {"\033[200~k\r\nx y\033[201~",
         {typedChar('k', kbPaste), typedChar('x', kbPaste), typedChar(' ', kbPaste), typedChar('y', kbPaste)}},
        {"\033[200~ab\033[201~\r", {typedChar('a', kbPaste), typedChar('b', kbPaste), keyOf(kbEnter)}},
        {"\xf5\033[21~", {keyOf(kbF10)}},
    };
}

// A left press at column 4, row 2, a drag to column 5, the release, and the wheel both ways, in the
// mouse form `kmous` names (the SGR one or the old three bytes).
inline std::vector<KeyRow> mouseRows(const std::string& kmous) {
    auto old = [](int code, int x, int y) {
        return std::string("\033[M") + char(32 + code) + char(33 + x) + char(33 + y);
    };
    auto sgr = [](int code, int x, int y, bool release) {
        return "\033[<" + std::to_string(code) + ";" + std::to_string(x + 1) + ";" + std::to_string(y + 1) +
               (release ? "m" : "M");
    };
    bool isSgr = kmous == "\033[<";
    if (!isSgr && kmous != "\033[M") return {};
    auto report = [&](int code, int x, int y, bool release) {
        return isSgr ? sgr(code, x, y, release) : old(release ? 3 : code, x, y);
    };
    return {
        {report(0, 4, 2, false) + report(32, 5, 2, false) + report(0, 5, 2, true),
         {mouseOf(evMouseDown, {4, 2}, mbLeftButton), mouseOf(evMouseMove, {5, 2}, mbLeftButton),
          mouseOf(evMouseUp, {5, 2}, 0)}},
        {report(64, 7, 3, false), {mouseOf(evMouseWheel, {7, 3}, 0, mwUp)}},
        {report(65, 7, 3, false), {mouseOf(evMouseWheel, {7, 3}, 0, mwDown)}},
        // A press whose release never came: the next key counts it as released.
        {report(2, 1, 1, false) + "\033k" + report(0, 1, 1, false) + report(0, 1, 1, true),
         {mouseOf(evMouseDown, {1, 1}, mbRightButton), altLetter('k'), mouseOf(evMouseDown, {1, 1}, mbLeftButton),
          mouseOf(evMouseUp, {1, 1}, 0)}},
    };
}
