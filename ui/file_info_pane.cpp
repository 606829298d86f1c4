/*
 * Keeps a copy of the entry last broadcast as focused and paints it in columns counted from the
 * right edge, so the date and time stay aligned while the name gets the room that is left. A
 * broadcast stores the entry and asks for a redraw; drawing formats the stored time through the
 * two helpers, which share one conversion to local time.
 */
#include "ui/file_info_pane.h"

#include <cstdio>

#include "text/locale_codec.h"
#include "ui/text.h"

namespace {
std::tm localParts(std::time_t t) {
    std::tm parts{};
    localtime_r(&t, &parts);
    return parts;
}
}  // namespace

std::string formatFileDate(std::time_t t) {
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm p = localParts(t);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s %02d,%04d", months[p.tm_mon], p.tm_mday, p.tm_year + 1900);
    return buf;
}

std::string formatFileTime(std::time_t t) {
    std::tm p = localParts(t);
    // Midnight and noon both give 0 here and are shown as 12: 00:05 becomes 12:05a, 13:05 becomes
    // 01:05p.
    int hour = p.tm_hour % 12;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d%c", hour == 0 ? 12 : hour, p.tm_min, p.tm_hour >= 12 ? 'p' : 'a');
    return buf;
}

void TFileInfoPane::draw(TDrawSurface& s) {
    uchar color = getColor(1);
    s.fill(0, 0, size.x, size.y, U' ', color);
    s.text(1, 0, fromLocale(filter), color);
    if (file.name.empty()) return;
    // A directory's byte count on this system says nothing to the user, so only files show a size.
    std::u32string bytes = file.directory ? std::u32string() : fromUtf8(std::to_string(file.size));
    // The last digit lands on column size.x - 38 whatever the length: at width 76, the size 1234
    // starts at 76 - 38 - 4 + 1 = 35 and ends at 38.
    int sizeColumn = size.x - 38 - int(bytes.size()) + 1;
    // A long name is cut a blank before what follows it on the row.
    int nameEnd = (file.directory ? size.x - 22 : sizeColumn) - 1;
    std::u32string name = fromLocale(file.name);
    name.resize(fittingLength(name, nameEnd - 1));
    s.text(1, 1, name, color);
    if (!file.directory) s.text(sizeColumn, 1, bytes, color);
    s.text(size.x - 22, 1, fromUtf8(formatFileDate(file.time)), color);
    s.text(size.x - 9, 1, fromUtf8(formatFileTime(file.time)), color);
}

void TFileInfoPane::handleEvent(TEvent& event) {
    TView::handleEvent(event);
    if (event.what == evBroadcast && event.message.command == cmFileFocused && event.message.infoPtr) {
        // Copied, since the broadcast's pointer is valid only until the list is re-read and
        // drawing happens later.
        file = *static_cast<const TSearchRec*>(event.message.infoPtr);
        drawView();
    }
}
