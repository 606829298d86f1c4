#pragma once
// A terminal for tests: events come from a queue, and the screens shown are kept.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/tv.h"

class ScriptedTerminal : public TTerminal {
public:
    TPoint screenSize() const override { return size; }
    bool hasColors() const override { return true; }
    void flush(const TScreenBuffer& buffer) override {
        shownNow = buffer;
        flushes.push_back(buffer.lines());
        expectDrawnWhole(buffer);
    }
    bool takeChanges() override {
        bool c = changed;
        changed = false;
        return c;
    }
    void repaintAll() override { ++repaints; }
    long long clockMs() const override { return nowMs; }
    // A wait with an end takes no time when an event is there; without one its time passes at once,
    // and no event is read.
    void readEvent(TEvent& event, int waitMs) override {
        if (events.empty() && waitMs >= 0) {
            nowMs += waitMs;
            event = TEvent{};
            return;
        }
        screens.push_back(shownNow);
        if (onRead) onRead();
        if (events.empty()) {
            // Out of events: press Esc so that every modal loop ends; a loop that never ends would hang
            // the test run.
            if (++overrun > 100) std::abort();
            if (failWhenOut) ADD_FAILURE() << "the view waited for an event the test did not give";
            event = key(kbEsc);
            return;
        }
        event = events.front();
        events.pop_front();
    }

    // Without a shift state an Alt+letter key gets the Alt shift, as the key reader gives it.
    static TEvent key(ushort keyCode, char32_t ch = 0, ushort shift = 0) {
        TEvent e;
        e.what = evKeyDown;
        e.keyDown.keyCode = keyCode;
        e.keyDown.charCode = ch;
        e.keyDown.controlKeyState = shift;
        if (shift == 0 && (keyCode & 0xFF) == 0 && getAltChar(keyCode)) e.keyDown.controlKeyState = kbAltShift;
        return e;
    }
    static TEvent character(char32_t ch) {
        int b = unicodeToCp437(ch);
        return key(ch == U' ' ? kbSpace : ushort(b > 0 ? b : 0), ch);
    }
    static TEvent mouse(ushort what, int x, int y, uchar buttons = mbLeftButton) {
        TEvent e;
        e.what = what;
        e.mouse.where = {x, y};
        e.mouse.buttons = buttons;
        return e;
    }
    void press(ushort keyCode) { events.push_back(key(keyCode)); }
    // The terminal's word that its size changed, after the events given so far: the size is `newSize`
    // from then on.
    void resizeAfterThese(TPoint newSize) {
        events.push_back(TEvent{});
        onRead = [this, newSize] {
            if (!events.empty() && events.front().what == evNothing) size = newSize;
        };
    }
    void type(std::u32string_view text) {
        for (char32_t c : text) events.push_back(character(c));
    }
    void click(int x, int y, uchar buttons = mbLeftButton) {
        events.push_back(mouse(evMouseDown, x, y, buttons));
        events.push_back(mouse(evMouseUp, x, y, 0));
    }
    // Whether any screen flushed so far has `text` in one of its rows.
    bool shown(std::string_view text) const {
        for (const auto& screen : flushes)
            for (const auto& row : screen)
                if (row.find(text) != std::string::npos) return true;
        return false;
    }

    std::deque<TEvent> events;
    TPoint size{80, 25};  // the screen's size now: a test changes it as a user resizes the window
    // Running out of events fails the test unless the test lets the Esc end what it opened.
    bool failWhenOut = true;
    int overrun = 0;                                // events asked for after the queue ran out
    std::vector<std::vector<std::string>> flushes;  // each screen flushed, as text rows
    std::vector<TScreenBuffer> screens;             // the screen shown when each event was read
    std::function<void()> onRead;                   // called at each read, before the event is taken
    bool changed = false;  // the terminal changed while no event was read (a resize, a continue)
    int repaints = 0;      // times the whole screen was to be drawn anew
    long long nowMs = 0;   // the terminal's clock: it moves only while a wait with an end finds no event

private:
    TScreenBuffer shownNow{80, 25};

    // The application draws only what may have changed: whatever it shows must be what every view
    // draws now.
    static void expectDrawnWhole(const TScreenBuffer& shown) {
        if (!TProgram::application) return;
        TScreenBuffer whole = TProgram::application->drawnWhole();
        ASSERT_EQ(shown.width(), whole.width());
        ASSERT_EQ(shown.height(), whole.height());
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                ASSERT_EQ(shown.at(x, y), whole.at(x, y))
                    << "cell " << x << "," << y << " is not as the views draw it now; shown:\n"
                    << shown.row(y) << "\nnow:\n"
                    << whole.row(y);
        EXPECT_EQ(shown.cursorVisible, whole.cursorVisible);
        if (shown.cursorVisible) {
            EXPECT_EQ(shown.cursor, whole.cursor);
            EXPECT_EQ(shown.cursorBlock, whole.cursorBlock);
        }
    }
};
