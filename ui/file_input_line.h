#pragma once
// The file dialog's name field: follows the entry focused in the list while it has no focus itself.
// File names are not bound to a code page: any printable character can be typed.
#include <string>

#include "ui/input_line.h"

class TFileInputLine : public TInputLine {
public:
    TFileInputLine(const TRect& bounds, int maxLen) : TInputLine(bounds, maxLen) { eventMask |= evBroadcast; }

    std::string wildCard;  // follows a directory's name, so that OK on it changes into it and keeps the filter

    void handleEvent(TEvent& event) override;

protected:
    bool accepts(char32_t c) const override;
};
