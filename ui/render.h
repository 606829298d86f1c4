#pragma once
// Draws views into a screen buffer without a terminal, for tests.
#include <string>
#include <vector>

#include "ui/screen_buffer.h"

class TView;

// The screen on which `view` is drawn at its bounds; a view without an owner is put for the time of
// drawing into a screen-sized group with the standard colour palette, where it has the focus.
TScreenBuffer renderView(TView& view, int width = 80, int height = 25);
std::vector<std::string> renderLines(TView& view, int width = 80, int height = 25);
