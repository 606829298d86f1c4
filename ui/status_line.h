/*
 * Declares the status line and the linked lists behind it: definitions, and the items under them.
 * Deleting a node deletes its successor too, and a definition also deletes its items, so the line
 * owns everything reachable from the definition it is given. Nodes must therefore come from new
 * and hang in one list only.
 */
#pragma once
// The status line: keys and clicks become commands, during dialogs too.
#include "ui/view.h"

struct TStatusItem {
    TStatusItem(std::string_view text, ushort keyCode, ushort command, TStatusItem* next = nullptr);
    ~TStatusItem() { delete next; }
    TStatusItem* next;
    std::u32string text;  // the part between tildes is highlighted
    ushort keyCode;
    ushort command;
};

struct TStatusDef {
    TStatusDef(ushort min, ushort max, TStatusItem* items = nullptr, TStatusDef* next = nullptr)
        : next(next), min(min), max(max), items(items) {}
    ~TStatusDef() {
        delete items;
        delete next;
    }
    TStatusDef* next;
    ushort min, max;
    TStatusItem* items;
};

TStatusDef& operator+(TStatusDef& d, TStatusItem& i);

// Palette: as the menu bar's.
class TStatusLine : public TView {
public:
    TStatusLine(const TRect& bounds, TStatusDef& defs);
    ~TStatusLine() override { delete defs; }

    TStatusDef* defs;

    void draw(TDrawSurface& s) override;
    void handleEvent(TEvent& event) override;
    const TPalette& getPalette() const override {
        static const TPalette palette{2, 3, 4, 5, 6, 7};
        return palette;
    }

private:
    // Lit while the mouse button is held and null otherwise; it points into defs and owns nothing.
    TStatusItem* pressed = nullptr;
    TStatusItem* items() const;
    TStatusItem* itemAt(int x) const;
};
