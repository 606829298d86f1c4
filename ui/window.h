#pragma once
// Windows and dialogs with their frame: title, close icon, dragging, shadow.
#include "ui/group.h"

inline constexpr uchar wfMove = 0x01, wfGrow = 0x02, wfClose = 0x04, wfZoom = 0x08;

class TFrame : public TView {
public:
    explicit TFrame(const TRect& bounds);
    void draw(TDrawSurface& s) override;
    void handleEvent(TEvent& event) override;
};

// Window palette entries: 1 frame passive, 2 frame active, 3 frame icons, 4 scroll bar page,
// 5 scroll bar controls, 6 text, 7 highlighted text, 8 selected highlighted text.
class TWindow : public TGroup {
public:
    TWindow(const TRect& bounds, std::string_view title, short number);

    uchar flags = wfMove | wfGrow | wfClose | wfZoom;
    std::u32string title;
    short number;
    TFrame* frame = nullptr;

    void handleEvent(TEvent& event) override;
    const TPalette& getPalette() const override;
    void close();
    // Zoomed: as large as its owner.
    bool isZoomed() const { return owner && size == owner->size; }
};

class TDialog : public TWindow {
public:
    TDialog(const TRect& bounds, std::string_view title);
    void handleEvent(TEvent& event) override;
    const TPalette& getPalette() const override;
    bool valid(ushort command) override;
};
