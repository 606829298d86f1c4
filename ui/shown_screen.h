#pragma once
// What the terminal shows, as far as the program knows it: the cells it last handed over. A flush
// hands over only the cells that differ from those; once something else may have written on the
// terminal (Ctrl+L asks for that, a continue or a new size means it), nothing is known and every
// cell is handed over again.
#include "ui/screen_buffer.h"

class TShownScreen {
public:
    // Calls hand(x, y) for each cell of `buffer` within `width` x `height` that the terminal does not
    // show already, row by row from the left; then takes `buffer` as shown.
    template <class Hand>
    void update(const TScreenBuffer& buffer, int width, int height, Hand hand) {
        if (!known || shown.width() != buffer.width() || shown.height() != buffer.height()) {
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) hand(x, y);
            shown = buffer;
            known = true;
            return;
        }
        // Most rows are as they were; only those that are not are gone through and taken.
        for (int y = 0; y < buffer.height(); ++y) {
            if (shown.sameRow(buffer, y)) continue;
            if (y < height)
                for (int x = 0; x < width; ++x)
                    if (!(buffer.at(x, y) == shown.at(x, y))) hand(x, y);
            shown.copyRow(buffer, y);
        }
    }
    void forget() { known = false; }

private:
    TScreenBuffer shown{0, 0};
    bool known = false;
};
