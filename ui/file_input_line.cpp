/*
 * Puts the entry focused in the list into the name field, but leaves the text alone while the
 * field is selected, so typing is not overwritten.
 */
#include "ui/file_input_line.h"

#include "text/locale_codec.h"
#include "ui/file_list.h"
#include "ui/text.h"

void TFileInputLine::handleEvent(TEvent& event) {
    TInputLine::handleEvent(event);
    if (event.what != evBroadcast || event.message.command != cmFileFocused || getState(sfSelected)) return;
    const auto* rec = static_cast<const TSearchRec*>(event.message.infoPtr);
    if (!rec) return;
    std::u32string text = fromLocale(rec->name);
    // With the wildcard *.cpp, the directory src becomes src\*.cpp.
    if (rec->directory) text += U'\\' + fromLocale(wildCard);
    setText(text);
}

// Keeps out the control characters: below the blank, and 0x7F to 0x9F.
bool TFileInputLine::accepts(char32_t c) const { return c >= U' ' && (c < 0x7F || c > 0x9F) && !isEscapedByte(c); }
