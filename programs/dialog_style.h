#pragma once
// What every dialog of the programs shares: no moving, no close icon, centred on the desktop.
#include <initializer_list>
#include <iterator>
#include <new>

#include "tv.h"

inline TDialog* styledDialog(const TRect& bounds, const char* title) {
    TDialog* d = new (std::nothrow) TDialog(bounds, title);
    if (!d) return nullptr;
    d->flags &= uchar(~(wfMove | wfClose));
    d->options |= ofCentered;
    return d;
}

// The item chain of a cluster, in the order shown.
inline TSItem* itemList(std::initializer_list<const char*> texts) {
    TSItem* first = nullptr;
    for (auto it = std::rbegin(texts); it != std::rend(texts); ++it) first = new TSItem(*it, first);
    return first;
}
