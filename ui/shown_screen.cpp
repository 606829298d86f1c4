#include "ui/shown_screen.h"

bool TShownScreen::sameRow(const TScreenBuffer& buffer, int y, int width) const {
    // Most rows are as they were: told apart without a branch for each cell.
    const TCell* p = &buffer.at(0, y);
    const TCell* q = &shown.at(0, y);
    bool same = true;
    for (int x = 0; x < width; ++x)
        same &= (p[x].ch == q[x].ch) & (p[x].attr == q[x].attr) & (p[x].marks[0] == q[x].marks[0]) &
                (p[x].marks[1] == q[x].marks[1]);
    return same;
}
