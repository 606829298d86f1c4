#pragma once
// What a screen too small for the application shows in place of it.
#include "ui/screen_buffer.h"

#include <string_view>

// Fills `screen` with a notice of the size `needed` and the screen's own size, and the line `hint`
// (none when empty) under them. What a very small screen cannot hold is left out: the heading
// first, then the hint.
void drawScreenSizeNotice(TScreenBuffer& screen, TPoint needed, std::u32string_view hint = {});
