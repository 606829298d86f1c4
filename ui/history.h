#pragma once
// Histories of input lines: the texts entered before in this run, by history id, and the ▐↓▌ icon
// that offers them.
#include <string>
#include <vector>

#include "ui/window.h"

class TInputLine;

// Sent to a dialog so that its history icons remember what their fields hold.
inline constexpr ushort cmRecordHistory = 59;

// Adds a text to history `id` (an empty one is ignored; a repeated one moves to the end).
void historyAdd(uchar id, std::u32string_view text);
// The texts of history `id`, oldest first.
const std::vector<std::u32string>& historyList(uchar id);

// Palette: 1 arrow, 2 sides.
class THistory : public TView {
public:
    THistory(const TRect& bounds, TInputLine* link, uchar historyId);

    TInputLine* link;
    uchar historyId;

    void draw(TDrawSurface& s) override;
    void handleEvent(TEvent& event) override;
    const TPalette& getPalette() const override {
        static const TPalette palette{22, 23};
        return palette;
    }

private:
    void open();
};

// Palette: 1 normal, 2 focused.
class THistoryViewer : public TView {
public:
    THistoryViewer(const TRect& bounds, uchar historyId);

    std::vector<std::u32string> items;  // newest first
    int focused = 0, topItem = 0;

    void draw(TDrawSurface& s) override;
    void handleEvent(TEvent& event) override;
    const TPalette& getPalette() const override {
        static const TPalette palette{6, 7};
        return palette;
    }

private:
    void focusItem(int item);
};

class THistoryWindow : public TWindow {
public:
    THistoryWindow(const TRect& bounds, uchar historyId);
    THistoryViewer* viewer;
    const TPalette& getPalette() const override {
        static const TPalette palette{19, 19, 21, 24, 23, 19, 20};
        return palette;
    }
    std::u32string selection() const;
};
