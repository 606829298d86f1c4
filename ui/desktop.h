#pragma once
// The desktop between the menu bar and the status line, with its patterned background.
#include "ui/group.h"

// Palette: 1 background.
class TBackground : public TView {
public:
    TBackground(const TRect& bounds, char32_t pattern) : TView(bounds), pattern(pattern) {}
    char32_t pattern;
    void draw(TDrawSurface& s) override { s.fill(0, 0, size.x, size.y, pattern, getColor(1)); }
    const TPalette& getPalette() const override {
        static const TPalette palette{1};
        return palette;
    }
};

class TDeskTop : public TGroup {
public:
    explicit TDeskTop(const TRect& bounds);
    TBackground* background;
    static TBackground* initBackground(const TRect& r) { return new TBackground(r, U'░'); }
};
