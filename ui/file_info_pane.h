#pragma once
// The file dialog's bottom pane: the directory and filter, and the name, size and time of the focused entry.
#include "ui/file_list.h"

// Palette: 1 the pane.
class TFileInfoPane : public TView {
public:
    explicit TFileInfoPane(const TRect& bounds) : TView(bounds) { eventMask |= evBroadcast; }

    std::string filter;  // the directory and the wildcard, on the first row
    TSearchRec file;     // an empty name shows no entry

    void draw(TDrawSurface& s) override;
    void handleEvent(TEvent& event) override;
    const TPalette& getPalette() const override {
        static const TPalette palette{30};
        return palette;
    }
};

// The date and time of an entry as the pane shows them: "Nov 21,2023" and "09:30a", in local time.
std::string formatFileDate(std::time_t t);
std::string formatFileTime(std::time_t t);
