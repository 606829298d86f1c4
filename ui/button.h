#pragma once
// Push buttons with a shadow; a focused button acts as the dialog's default.
#include "ui/view.h"

inline constexpr ushort bfNormal = 0x00, bfDefault = 0x01, bfLeftJust = 0x02, bfBroadcast = 0x04;

// Palette: 1 normal, 2 default, 3 focused, 4 disabled, 5 hot key (normal), 6 hot key (default),
// 7 hot key (focused), 8 shadow.
class TButton : public TView {
public:
    TButton(const TRect& bounds, std::string_view title, ushort command, ushort flags);

    std::u32string title;
    ushort command;
    ushort flags;

    void draw(TDrawSurface& s) override;
    void handleEvent(TEvent& event) override;
    const TPalette& getPalette() const override {
        static const TPalette palette{10, 11, 12, 13, 14, 14, 14, 15};
        return palette;
    }
    void press();
    // True while Enter would press this button.
    bool isDefaultNow() const;

    // How long a key press shows the button pushed in before it acts.
    static constexpr int pressShownMs = 100;

private:
    bool pressedLook = false;
    std::shared_ptr<void> pressShown;  // while a key press is shown; the press is off when it goes
    void pressWithKey();
    void showPressed(bool pressed);
    void drawFace(TDrawSurface& s, bool pressed);
};
