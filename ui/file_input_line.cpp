#include "ui/file_input_line.h"

#include "ui/file_dialog.h"
#include "ui/text.h"

void TFileInputLine::handleEvent(TEvent& event) {
    TInputLine::handleEvent(event);
    if (event.what != evBroadcast || event.message.command != cmFileFocused || getState(sfSelected)) return;
    const auto* rec = static_cast<const TSearchRec*>(event.message.infoPtr);
    if (!rec) return;
    std::u32string text = fromUtf8(rec->name);
    // A directory comes with the filter, so that OK on it changes into it and keeps the filter.
    if (rec->directory)
        if (auto* dialog = dynamic_cast<TFileDialog*>(owner)) text += U'\\' + fromUtf8(dialog->wildCard);
    setText(text);
}
