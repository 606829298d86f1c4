#include "ui/screen_size_notice.h"

#include <string>
#include <vector>

#include "ui/text.h"

namespace {
std::u32string sizeText(TPoint p) { return fromUtf8(std::to_string(p.x) + " x " + std::to_string(p.y)); }
}  // namespace

void drawScreenSizeNotice(TScreenBuffer& screen, TPoint needed) {
    const std::vector<std::u32string> lines = {
        U"A képernyö túl kicsi !",
        U"Szükséges méret: " + sizeText(needed),
        U"Jelenlegi méret: " + sizeText({screen.width(), screen.height()}),
    };
    screen.clear();
    screen.cursorVisible = false;
    int w = screen.width(), h = screen.height();
    int top = std::max(0, (h - int(lines.size())) / 2);
    for (size_t i = 0; i < lines.size() && top + int(i) < h; ++i) {
        const std::u32string& line = lines[i];
        int left = std::max(0, (w - int(line.size())) / 2);
        for (int k = 0; k < int(line.size()) && left + k < w; ++k) {
            TCell& c = screen.at(left + k, top + int(i));
            c.ch = line[size_t(k)];
            c.attr = i == 0 ? 0x0F : 0x07;
        }
    }
}
