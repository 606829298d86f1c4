#pragma once
// How every dialog of the program is styled, built and run.
#include <initializer_list>
#include <new>

#include "conventions/dialog_host.h"
#include "ui/tv.h"

// Not movable, no close icon, centred on the desktop.
void styleDialog(TDialog* dialog);

// Runs `build`, which makes a view into the pointer it is given and inserts its controls: the view,
// or null when memory ran out on the way, with what was made of it destroyed.
template <typename View, typename Build>
View* buildView(Build&& build) noexcept {
    View* view = nullptr;
    try {
        build(view);
        return view;
    } catch (const std::bad_alloc&) {
        TObject::destroy(view);
        return nullptr;
    }
}

// Every builder of a dialog makes it here: a styled dialog that `fill` inserts the controls into, or
// null when it could not be made whole. A builder passes that null on, never throws, and its caller
// hands the result to the dialog host, whose executeDialog and execView take a null as cmCancel.
template <typename Fill>
TDialog* buildDialog(const TRect& bounds, const char* title, Fill&& fill) noexcept {
    return buildView<TDialog>([&](TDialog*& dialog) {
        dialog = new TDialog(bounds, title);
        styleDialog(dialog);
        fill(dialog);
    });
}

// The item chain of a cluster, in the order shown.
TSItem* itemList(std::initializer_list<const char*> texts);
