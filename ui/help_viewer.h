#pragma once
// The text area of the help window: shows one topic, highlights its cross
// references, lets Tab and Shift+Tab select one and Enter or a click follow it.
#include <memory>

#include "ui/help_file.h"
#include "ui/scroll_bar.h"

// Palette: 1 text, 2 cross reference, 3 selected cross reference.
class THelpViewer : public TView {
public:
    // Owns the help file; the scroll bars belong to the same owner.
    THelpViewer(const TRect& bounds, TScrollBar* hScrollBar, TScrollBar* vScrollBar, std::unique_ptr<THelpFile> file,
                int context);

    void draw(TDrawSurface& s) override;
    void handleEvent(TEvent& event) override;
    const TPalette& getPalette() const override {
        static const TPalette palette{6, 7, 8};
        return palette;
    }

    // Shows the topic of `context` from its top, its first reference selected.
    void switchToTopic(int context);
    // Wraps the topic again for the current size.
    void layOut();
    const THelpTopic& topic() const { return *current; }
    // Index of the selected cross reference, -1 when the topic has none.
    int selected() const { return selectedRef; }
    TPoint delta;  // first column and line shown

private:
    void selectRef(int index);
    void scrollTo(int x, int y);
    int refAt(TPoint local) const;

    TScrollBar* hScrollBar;
    TScrollBar* vScrollBar;
    std::unique_ptr<THelpFile> file;
    std::unique_ptr<THelpTopic> current;
    int selectedRef = -1;
};
