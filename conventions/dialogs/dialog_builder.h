#pragma once
// How every dialog of the program is styled and run.
#include <initializer_list>

#include "conventions/dialog_host.h"
#include "ui/tv.h"

// Not movable, no close icon, centred on the desktop.
void styleDialog(TDialog* dialog);
// A new dialog with that styling; null when it could not be made.
TDialog* styledDialog(const TRect& bounds, const char* title);
// The item chain of a cluster, in the order shown.
TSItem* itemList(std::initializer_list<const char*> texts);
