#pragma once
// Scroll bars, vertical when one column wide, horizontal otherwise. A change of
// value is broadcast to the owner as cmScrollBarChanged with the bar as infoPtr.
// With ofPostProcess set, the bar also takes the keys of its direction.
#include "ui/view.h"

inline constexpr int sbLeftArrow = 0, sbRightArrow = 1, sbPageLeft = 2, sbPageRight = 3, sbUpArrow = 4, sbDownArrow = 5,
                     sbPageUp = 6, sbPageDown = 7, sbIndicator = 8;

// Palette: 1 page area, 2 arrows, 3 indicator.
class TScrollBar : public TView {
public:
    explicit TScrollBar(const TRect& bounds);

    int value = 0;
    int minVal = 0;
    int maxVal = 0;
    int pgStep = 1;
    int arStep = 1;

    void draw(TDrawSurface& s) override;
    void handleEvent(TEvent& event) override;
    const TPalette& getPalette() const override {
        static const TPalette palette{4, 5, 5};
        return palette;
    }

    // Clamps the value into the range; broadcasts when the value changed.
    void setParams(int aValue, int aMin, int aMax, int aPgStep, int aArStep);
    void setStep(int aPgStep, int aArStep) { setParams(value, minVal, maxVal, aPgStep, aArStep); }
    void setValue(int aValue) { setParams(aValue, minVal, maxVal, pgStep, arStep); }
    void setRange(int aMin, int aMax) { setParams(value, aMin, aMax, pgStep, arStep); }
    // The value change of a click on `part`.
    int scrollStep(int part) const;
    // The part under a point in the bar's coordinates.
    int partAt(TPoint local) const;
    bool vertical() const { return size.x == 1; }
    int indicator() const;  // cell of the indicator

private:
    int length() const;  // cells along the bar, at least 3
    void tellOwner(ushort command);
};
