#pragma once
// Scroll bars: two arrows, a page area and an indicator; width 1 makes a vertical one.
#include "view.h"

// Palette: 1 page area, 2 arrows, 3 indicator.
class TScrollBar : public TView {
public:
    explicit TScrollBar(const TRect& bounds);

    int value = 0, minVal = 0, maxVal = 0, pgStep = 1, arStep = 1;

    void draw(TDrawSurface& s) override;
    void handleEvent(TEvent& event) override;
    TPalette getPalette() const override { return {4, 5, 5}; }

    // Clamps the value into the range; a changed value is broadcast to the owner as cmScrollBarChanged.
    void setParams(int aValue, int aMin, int aMax, int aPgStep, int aArStep);
    void setValue(int aValue) { setParams(aValue, minVal, maxVal, pgStep, arStep); }
    void setRange(int aMin, int aMax) { setParams(value, aMin, aMax, pgStep, arStep); }
    void setStep(int aPgStep, int aArStep) { setParams(value, minVal, maxVal, aPgStep, aArStep); }

    // The indicator's cell along the bar (1 … length − 2).
    int getPos() const;

private:
    enum Part { arrowBack, arrowForward, pageBack, pageForward, indicator, outside };
    bool vertical() const { return size.x == 1; }
    int length() const { return vertical() ? size.y : size.x; }
    Part partAt(TPoint local) const;
    int stepOf(Part part) const;
    void broadcast(ushort command);
};
