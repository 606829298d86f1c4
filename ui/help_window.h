#pragma once
// The help window: 50 x 18, centred, titled "Help", a 46 x 16 text area with
// scroll bars in the right and bottom frame. Its colours are the application
// palette's entries 64 to 71. Dragging the bottom right corner resizes it, the
// zoom icon switches between this size and the whole owner; the text re-wraps.
#include <memory>

#include "ui/help_viewer.h"
#include "ui/window.h"

class THelpWindow : public TWindow {
public:
    THelpWindow(std::unique_ptr<THelpFile> file, int context);

    void handleEvent(TEvent& event) override;
    void ownerResized(TPoint oldOwnerSize) override;
    const TPalette& getPalette() const override {
        static const TPalette palette{64, 65, 66, 67, 68, 69, 70, 71};
        return palette;
    }

    // Gives the window a new size (kept between the smallest usable one and
    // the owner's) and lays the viewer and the scroll bars out again.
    void resize(TPoint newSize);
    void zoom();

    THelpViewer* viewer = nullptr;
    TScrollBar* hScrollBar = nullptr;
    TScrollBar* vScrollBar = nullptr;

private:
    TRect unzoomed;
};
