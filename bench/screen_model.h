#pragma once
// The screen a program draws on an 80 x 25 terminal, rebuilt from the bytes it writes.
// It knows the control sequences ncursesw sends for TERM=tmux-256color; others are counted.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ScreenCell {
    char32_t ch = U' ';
    uint32_t attr = 0;
    bool operator==(const ScreenCell&) const = default;
};

class ScreenModel {
public:
    static constexpr int width = 80, height = 25;
    ScreenModel();

    void feed(std::string_view bytes);
    std::string row(int y) const;  // UTF-8
    bool shows(std::string_view text) const;
    bool sameCells(const ScreenModel& other) const { return cells == other.cells; }
    int unknownSequences() const { return unknown; }

private:
    std::vector<ScreenCell> cells;
    int x = 0, y = 0, savedX = 0, savedY = 0;
    int top = 0, bottom = height - 1;
    bool pendingWrap = false, shiftOut = false;
    bool graphics[2] = {false, false};  // G0 and G1 hold the DEC line-drawing set
    uint32_t attr = 0;
    int unknown = 0;
    // Parser state: plain text, after Esc, in a CSI, after Esc ( or Esc ), in a string (OSC, DCS)
    // and after an Esc inside one.
    enum class State { text, escape, csi, charset, string, stringEscape } state = State::text;
    int charsetSlot = 0;
    std::string params;
    char32_t utf8 = 0;
    int utf8Left = 0;

    ScreenCell& at(int cx, int cy) { return cells[size_t(cy * width + cx)]; }
    void put(char32_t c);
    void lineFeed();
    void reverseIndex();
    void scrollUp(int from, int to);
    void scrollDown(int from, int to);
    void control(unsigned char c);
    void escape(unsigned char c);
    void csi(char final);
    void sgr(const std::vector<int>& p);
    void erase(int from, int to);  // cells of the screen by index, `to` exclusive
};
