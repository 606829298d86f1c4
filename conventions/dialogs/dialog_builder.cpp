/*
 * Sets the common look of dialogs and chains the item texts of a cluster.
 */
#include "conventions/dialogs/dialog_builder.h"

#include <iterator>

void styleDialog(TDialog* dialog) {
    if (!dialog) return;
    dialog->flags &= uchar(~(wfMove | wfClose));
    dialog->options |= ofCentered;
}

TSItem* itemList(std::initializer_list<const char*> texts) {
    TSItem* first = nullptr;
    // Walks from the last text to the first, because each new item takes the rest of the chain as
    // its next.
    for (auto it = std::rbegin(texts); it != std::rend(texts); ++it) first = new TSItem(*it, first);
    return first;
}
