// The help-file reader on any bytes: the topic of context 0 and, once each, the topics its cross
// references lead to, laid out as the help window does at 46 columns. The bytes are read as the
// program reads its help file, from a path, and that reader must see what a stream of them shows.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "fuzz/fuzz_check.h"
#include "fuzz/memory_file.h"
#include "ui/help_file.h"
#include "ui/text.h"

namespace {

constexpr int helpWidth = 46;

// Screen cells, as the help window lays the text out.
int cellCount(const std::string& text) { return textWidth(fromUtf8(text)); }

void checkLayout(THelpTopic& topic) {
    topic.setWidth(helpWidth);
    bool allWrap = true;
    for (const HelpParagraph& p : topic.paragraphs()) allWrap = allWrap && p.wrap;
    int widest = 0;
    for (int i = 0; i < topic.numLines(); ++i) {
        const int length = cellCount(topic.getLine(i));
        widest = std::max(widest, length);
        // Wrapped text never runs past the window; lines shown as stored may.
        if (allWrap) FUZZ_CHECK(length <= helpWidth);
    }
    FUZZ_CHECK(topic.maxLineLength() == widest);
    FUZZ_CHECK(topic.getLine(-1).empty() && topic.getLine(topic.numLines()).empty());
    for (int i = 0; i < topic.numRefs(); ++i) {
        const auto spot = topic.refSpot(i);
        if (!spot) continue;
        FUZZ_CHECK(spot->line >= 0 && spot->line < topic.numLines());
        FUZZ_CHECK(spot->column >= 0 && spot->length >= 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    MemoryFile file(bytes);
    std::unique_ptr<THelpFile> fromPath = THelpFile::fromFile(file.path());
    THelpFile& help = *fromPath;
    FUZZ_CHECK(help.opened());
    if (!help.valid()) FUZZ_CHECK(help.indexSize() == 0);
    const THelpFile fromStream(std::make_unique<std::istringstream>(bytes));
    FUZZ_CHECK(fromStream.opened() && fromStream.valid() == help.valid());
    FUZZ_CHECK(fromStream.indexSize() == help.indexSize());

    std::set<int> seen{0};
    std::deque<int> contexts{0};
    while (!contexts.empty()) {
        const int context = contexts.front();
        contexts.pop_front();
        std::unique_ptr<THelpTopic> topic = help.getTopic(context);
        FUZZ_CHECK(topic != nullptr);
        checkLayout(*topic);
        for (int i = 0; i < topic->numRefs(); ++i)
            if (seen.insert(topic->crossRef(i).target).second) contexts.push_back(topic->crossRef(i).target);
    }
    return 0;
}
