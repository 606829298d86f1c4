#pragma once
// What a screen too small for the application shows in place of it.
#include "ui/screen_buffer.h"

// Fills `screen` with a notice of the size `needed` and the screen's own size.
void drawScreenSizeNotice(TScreenBuffer& screen, TPoint needed);
