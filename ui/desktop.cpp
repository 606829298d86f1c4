/*
 * Fills a new desktop with its background and makes it selectable.
 */
#include "ui/desktop.h"

TDeskTop::TDeskTop(const TRect& bounds) : TGroup(bounds) {
    background = initBackground(getExtent());
    insert(background);
    options |= ofSelectable;
}
