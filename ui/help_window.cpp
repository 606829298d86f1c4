#include "help_window.h"

THelpWindow::THelpWindow(std::unique_ptr<THelpFile> file, int context)
    : TWindow(TRect(0, 0, 50, 18), "Help", 0) {
    options |= ofCentered;
    vScrollBar = new TScrollBar(TRect(49, 1, 50, 17));
    hScrollBar = new TScrollBar(TRect(2, 17, 48, 18));
    for (TScrollBar* bar : {vScrollBar, hScrollBar}) {
        bar->options |= ofPostProcess;
        insert(bar);
    }
    viewer = new THelpViewer(TRect(2, 1, 48, 17), hScrollBar, vScrollBar, std::move(file), context);
    insert(viewer);
}

void THelpWindow::handleEvent(TEvent& event) {
    TWindow::handleEvent(event);
    if (event.what == evKeyDown && event.keyDown.keyCode == kbEsc) {
        if (getState(sfModal)) endModal(cmClose);
        clearEvent(event);
    }
}
