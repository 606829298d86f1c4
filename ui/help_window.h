#pragma once
// The help window: 50 x 18, centred, titled "Help", a 46 x 16 text area with
// scroll bars in the right and bottom frame. Its colours are the application
// palette's entries 64 to 71.
#include <memory>

#include "help_viewer.h"
#include "window.h"

class THelpWindow : public TWindow {
public:
    THelpWindow(std::unique_ptr<THelpFile> file, int context);

    void handleEvent(TEvent& event) override;
    TPalette getPalette() const override { return {64, 65, 66, 67, 68, 69, 70, 71}; }

    THelpViewer* viewer = nullptr;
    TScrollBar* hScrollBar = nullptr;
    TScrollBar* vScrollBar = nullptr;
};
