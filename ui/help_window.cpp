/*
 * Frames a help viewer with two scroll bars and handles resizing, zooming and closing. Zoom,
 * corner dragging and a change of the owner's size while zoomed all go through resize, which
 * limits the size, places the parts from it and has the viewer wrap its text again. The bounds to
 * return to from zoom are kept in unzoomed.
 */
#include "ui/help_window.h"

#include <algorithm>

namespace {
// Frame, a blank column each side and room for the scroll bars' arrows.
constexpr TPoint minimumSize{16, 6};
}  // namespace

THelpWindow::THelpWindow(std::unique_ptr<THelpFile> file, int context) : TWindow(TRect(0, 0, 50, 18), "Help", 0) {
    // Opened in front of a dialog, the help window leaves the dialog as it looks.
    options |= ofCentered | ofOverlay;
    vScrollBar = new TScrollBar(TRect(49, 1, 50, 17));
    hScrollBar = new TScrollBar(TRect(2, 17, 48, 18));
    for (TScrollBar* bar : {vScrollBar, hScrollBar}) {
        bar->options |= ofPostProcess;
        insert(bar);
    }
    // The bars must exist by now, since the viewer's constructor already sets their ranges.
    viewer = new THelpViewer(TRect(2, 1, 48, 17), hScrollBar, vScrollBar, std::move(file), context);
    insert(viewer);
    unzoomed = getBounds();
}

void THelpWindow::resize(TPoint newSize) {
    TPoint most = owner ? owner->size : newSize;
    drawView();
    // The upper limit is raised to the minimum because std::clamp needs low <= high. In an owner
    // 10 columns wide the window is still 16 wide.
    size.x = std::clamp(newSize.x, minimumSize.x, std::max(minimumSize.x, most.x));
    size.y = std::clamp(newSize.y, minimumSize.y, std::max(minimumSize.y, most.y));
    drawView();
    frame->setBounds(getExtent());
    vScrollBar->setBounds(TRect(size.x - 1, 1, size.x, size.y - 1));
    hScrollBar->setBounds(TRect(2, size.y - 1, size.x - 2, size.y));
    viewer->setBounds(TRect(2, 1, size.x - 2, size.y - 1));
    // Must follow setBounds, as the text wraps at the viewer's new width.
    viewer->layOut();
}

void THelpWindow::ownerResized(TPoint oldOwnerSize) {
    // Zoomed, it stays as large as its owner.
    if (size == oldOwnerSize && owner) {
        drawView();
        origin = {0, 0};
        resize(owner->size);
        return;
    }
    TWindow::ownerResized(oldOwnerSize);
}

void THelpWindow::zoom() {
    if (!owner) return;
    drawView();
    if (isZoomed()) {
        origin = unzoomed.a;
        resize(unzoomed.b - unzoomed.a);
    } else {
        // Saved before origin and size change, or there would be nothing to return to.
        unzoomed = getBounds();
        origin = {0, 0};
        resize(owner->size);
    }
}

void THelpWindow::handleEvent(TEvent& event) {
    if (event.what == evMouseDown) {
        TPoint p = makeLocal(event.mouse.where);
        // The zoom icon: columns 45 to 47 of the top row when the window is 50 wide.
        if (p.y == 0 && p.x >= size.x - 5 && p.x <= size.x - 3) {
            zoom();
            clearEvent(event);
            return;
        }
        if (p.y == size.y - 1 && p.x >= size.x - 2) {
            // The corner follows the pointer until the button is released.
            TPoint grab = size - p;
            // The grab offset keeps the corner under the pointer. Pressed at (49, 17) in a 50 x 18
            // window it is (1, 1), so a pointer at (59, 19) asks for 60 x 20.
            TEvent e;
            while (mouseEvent(e, evMouseMove)) resize(makeLocal(e.mouse.where) + grab);
            clearEvent(event);
            return;
        }
    }
    TWindow::handleEvent(event);
    if (event.what == evKeyDown && event.keyDown.keyCode == kbEsc) {
        // Only a modal window is ended here, but Esc is used up either way.
        if (getState(sfModal)) endModal(cmClose);
        clearEvent(event);
    }
}
