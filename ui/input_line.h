#pragma once
// A one-line text field; its data block is maxLen bytes of code page 437 with a terminating zero.
#include "ui/view.h"

// Palette: 1 passive, 2 active, 3 selected text, 4 arrows.
class TInputLine : public TView {
public:
    TInputLine(const TRect& bounds, int maxLen);

    std::u32string data;
    int maxLen;
    int curPos = 0, firstPos = 0, selStart = 0, selEnd = 0;

    void draw(TDrawSurface& s) override;
    void handleEvent(TEvent& event) override;
    size_t dataSize() override { return size_t(maxLen); }
    void getData(void* rec) override;
    void setData(void* rec) override;
    void setState(ushort aState, bool enable) override;
    const TPalette& getPalette() const override {
        static const TPalette palette{19, 19, 20, 21};
        return palette;
    }

    void selectAll(bool enable);
    void setText(std::u32string_view text);

private:
    int anchor = -1;  // where a Shift selection started
    bool insertMode = true;
    void deleteSelect();
    void adjustFirst();
    int mousePos(const TEvent& event) const;
    bool canInsert(char32_t c) const;
};
