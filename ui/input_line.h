#pragma once
// A one-line text field; its data block is maxLen bytes of code page 437 with a terminating zero.
// The text is measured in screen cells, and the cursor never stops between a character and the
// combining marks over it.
#include "ui/view.h"

// Palette: 1 passive, 2 active, 3 selected text, 4 arrows.
class TInputLine : public TView {
public:
    TInputLine(const TRect& bounds, int maxLen);

    std::u32string data;
    int maxLen;
    int curPos = 0, firstPos = 0, selStart = 0, selEnd = 0;  // in characters of data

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

protected:
    // The characters that typing may put in: those of the data block's code page.
    virtual bool accepts(char32_t c) const;

private:
    int anchor = -1;  // where a Shift selection started
    bool insertMode = true;

    int nextPos(int pos) const;
    int prevPos(int pos) const;
    int wordLeft() const;
    int wordRight() const;
    int cells(int from, int to) const;
    void adjustFirst();
    int mousePos(const TEvent& event) const;

    void handleMouse(TEvent& event);
    // Each returns false when the key is not its kind.
    bool moveKey(ushort key, bool shift);
    bool editKey(ushort key);
    bool typeKey(const KeyDownEvent& key);
    void moveTo(int to, bool shift);
    void deleteSelect();
    void erase(int from, int to);
};
