/*
 * Builds a complete help file in memory. encode reserves the header, appends the topics while
 * noting where each starts, then writes an index whose slots hold those starts. The header is
 * filled in last, once the length and the index position are known.
 */
#include "text/help_format.h"

#include <algorithm>

namespace helpformat {

namespace {

// Appends the low `width` bytes of v, lowest first. Higher bytes are dropped, and a negative
// number comes out in two's complement: noTopic in 4 bytes is four times 0xFF.
void putInt(std::string& out, int64_t v, int width) {
    for (int k = 0; k < width; ++k) out += static_cast<char>((static_cast<uint64_t>(v) >> (8 * k)) & 0xFF);
}

void putObjectStart(std::string& out, std::string_view className) {
    out += static_cast<char>(objectTag);
    out += static_cast<char>(objectOpen);
    out += static_cast<char>(className.size());
    out += className;
}

void putTopic(std::string& out, const Topic& topic) {
    putObjectStart(out, topicClass);
    putInt(out, static_cast<int64_t>(topic.paragraphs.size()), wideIntField);
    for (const HelpParagraph& p : topic.paragraphs) {
        putInt(out, static_cast<int64_t>(p.text.size()), paragraphSizeField);
        putInt(out, p.wrap ? 1 : 0, wideIntField);
        out += p.text;
    }
    putInt(out, static_cast<int64_t>(topic.refs.size()), wideIntField);
    for (const HelpCrossRef& ref : topic.refs) {
        putInt(out, ref.target, wideIntField);
        putInt(out, ref.offset, wideIntField);
        putInt(out, ref.length, refLengthField);
    }
    out += static_cast<char>(objectClose);
}

}  // namespace

std::string encode(const std::vector<Topic>& topics, const std::vector<Filing>& filings) {
    std::string out(headerSize, '\0');
    std::vector<int64_t> offsets;
    for (const Topic& topic : topics) {
        offsets.push_back(static_cast<int64_t>(out.size()));
        putTopic(out, topic);
    }

    int highest = 0;
    for (const Filing& f : filings) highest = std::max(highest, f.context);
    // A highest context of 9 gives 10 slots, 10 gives 20; without filings there are still 10, all
    // noTopic.
    std::vector<int64_t> slots(static_cast<size_t>((highest / slotStep + 1) * slotStep), noTopic);
    // When a context is filed twice the later topic wins; at() throws for a topic number beyond
    // the list.
    for (const Filing& f : filings) slots[static_cast<size_t>(f.context)] = offsets.at(f.topic);

    const size_t indexAt = out.size();
    putObjectStart(out, indexClass);
    putInt(out, static_cast<int64_t>(slots.size()), indexCountField);
    for (int64_t slot : slots) putInt(out, slot, indexSlotField);
    out += static_cast<char>(objectClose);

    std::string header(magic);
    putInt(header, static_cast<int64_t>(out.size() - 8), headerIntField);
    putInt(header, static_cast<int64_t>(indexAt), headerIntField);
    out.replace(0, headerSize, header);
    return out;
}

}  // namespace helpformat
