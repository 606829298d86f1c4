#include "ui/help_topic.h"

#include <algorithm>

THelpTopic::THelpTopic(std::vector<HelpParagraph> paragraphs, std::vector<HelpCrossRef> crossRefs)
    : paragraphs_(std::move(paragraphs)), crossRefs_(std::move(crossRefs)) {
    std::string all;
    for (const HelpParagraph& p : paragraphs_) all += p.text;
    // The encoding is decided for the topic as a whole.
    glyphs_ = decodeHelpText(all);
}

std::unique_ptr<THelpTopic> THelpTopic::missing() {
    return std::make_unique<THelpTopic>(std::vector<HelpParagraph>{{"\n No help available in this context.", false}},
                                        std::vector<HelpCrossRef>{});
}

void THelpTopic::setWidth(int width) {
    width_ = std::max(1, width);
    lines_.clear();
    size_t glyph = 0;
    int byteEnd = 0;
    for (const HelpParagraph& p : paragraphs_) {
        byteEnd += static_cast<int>(p.text.size());
        const size_t first = glyph;
        while (glyph < glyphs_.size() && glyphs_[glyph].byte < byteEnd) ++glyph;
        wrapParagraph(static_cast<int>(first), static_cast<int>(glyph), p.wrap);
    }
}

void THelpTopic::wrapParagraph(int first, int end, bool wrap) {
    int at = first;
    while (at < end) {
        int lineEnd = at;
        while (lineEnd < end && glyphs_[lineEnd].ch != '\n') ++lineEnd;
        int next = lineEnd < end ? lineEnd + 1 : lineEnd;
        if (wrap && lineEnd - at > width_) {
            // Take what fits, then back up to the last blank; a word wider
            // than the area is cut at the width.
            int cut = at + width_;
            while (cut > at && glyphs_[cut].ch != ' ') --cut;
            if (cut == at) {
                lineEnd = next = at + width_;
            } else {
                lineEnd = cut + 1;
                next = cut + 1;
            }
        }
        lines_.push_back({at, lineEnd});
        at = next;
    }
}

int THelpTopic::shownEnd(const Line& line) const {
    int end = line.end;
    while (end > line.first && glyphs_[end - 1].ch == ' ') --end;
    return end;
}

std::string THelpTopic::getLine(int i) const {
    std::string out;
    if (i < 0 || i >= numLines()) return out;
    const int end = shownEnd(lines_[i]);
    for (int g = lines_[i].first; g < end; ++g) appendHelpGlyph(out, glyphs_[g].ch);
    return out;
}

int THelpTopic::maxLineLength() const {
    int widest = 0;
    for (const Line& line : lines_) widest = std::max(widest, shownEnd(line) - line.first);
    return widest;
}

std::optional<HelpRefSpot> THelpTopic::refSpot(int i) const {
    const HelpCrossRef& ref = crossRefs_[i];
    // Offsets count from 1; anything lower lies before the text (and could not be moved to 0-based).
    if (ref.offset < 1) return std::nullopt;
    const int firstByte = ref.offset - 1;
    const auto startsAt = std::lower_bound(glyphs_.begin(), glyphs_.end(), firstByte,
                                           [](const HelpGlyph& g, int byte) { return g.byte < byte; });
    if (startsAt == glyphs_.end() || startsAt->byte != firstByte) return std::nullopt;
    const int glyph = static_cast<int>(startsAt - glyphs_.begin());
    const auto line =
        std::upper_bound(lines_.begin(), lines_.end(), glyph, [](int g, const Line& l) { return g < l.first; });
    if (line == lines_.begin()) return std::nullopt;
    const Line& on = *(line - 1);
    if (glyph >= on.end) return std::nullopt;
    int last = glyph;
    while (last < on.end && glyphs_[last].byte < firstByte + ref.length) ++last;
    return HelpRefSpot{static_cast<int>(line - lines_.begin()) - 1, glyph - on.first, last - glyph};
}
