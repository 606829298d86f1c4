/*
 * Holds one help topic and turns its text into screen lines. The constructor joins the paragraphs
 * and decodes them into glyphs, each knowing the byte it came from; setWidth then splits each
 * paragraph's glyphs into lines, which are index ranges into that one array. Line text, widest
 * line and reference positions are worked out from those ranges when asked for, so before the
 * first setWidth there are no lines and no reference has a spot.
 */
#include "ui/help_topic.h"

#include <algorithm>

#include "ui/text.h"

THelpTopic::THelpTopic(std::vector<HelpParagraph> paragraphs, std::vector<HelpCrossRef> crossRefs)
    : paras(std::move(paragraphs)), refs(std::move(crossRefs)) {
    std::string all;
    // Paragraphs are joined with nothing between them, so glyph offsets and reference offsets both
    // count through the whole topic.
    for (const HelpParagraph& p : paras) all += p.text;
    // The encoding is decided for the topic as a whole.
    glyphs = decodeHelpText(all);
}

std::unique_ptr<THelpTopic> THelpTopic::missing() {
    return std::make_unique<THelpTopic>(std::vector<HelpParagraph>{{"\n No help available in this context.", false}},
                                        std::vector<HelpCrossRef>{});
}

int THelpTopic::cells(int first, int end) const {
    int n = 0;
    for (int g = first; g < end; ++g) n += charWidth(glyphs[size_t(g)].ch);
    return n;
}

// A glyph of width 0 after a full line still fits, so marks stay with the character they belong
// to.
int THelpTopic::fitEnd(int first, int end) const {
    int used = 0, g = first;
    for (; g < end; ++g) {
        used += charWidth(glyphs[size_t(g)].ch);
        if (used > wrapWidth) break;
    }
    return g;
}

void THelpTopic::setWidth(int width) {
    wrapWidth = std::max(1, width);
    lines.clear();
    size_t glyph = 0;
    int byteEnd = 0;
    for (const HelpParagraph& p : paras) {
        byteEnd += int(p.text.size());
        // A glyph belongs to the paragraph in which its first byte lies. The paragraph's end also
        // ends a line, with or without a line break there.
        size_t first = glyph;
        while (glyph < glyphs.size() && glyphs[glyph].byte < byteEnd) ++glyph;
        wrapParagraph(int(first), int(glyph), p.wrap);
    }
}

void THelpTopic::wrapParagraph(int first, int end, bool wrap) {
    int at = first;
    while (at < end) {
        int lineEnd = at;
        while (lineEnd < end && glyphs[size_t(lineEnd)].ch != '\n') ++lineEnd;
        int next = lineEnd < end ? lineEnd + 1 : lineEnd;
        // At width 5, "hello world" stops fitting at the blank, glyph 5. The first line is glyphs
        // 0 to 5, the blank included, and the next starts at "world".
        if (wrap && cells(at, lineEnd) > wrapWidth) {
            // Take what fits, then back up to the last blank; a word wider than the area is cut at the
            // width, after at least one character and the marks over it.
            int cut = fitEnd(at, lineEnd);
            while (cut > at && glyphs[size_t(cut)].ch != ' ') --cut;
            if (cut == at) {
                // No blank to break at: "abcdefgh" at width 5 becomes "abcde" and "fgh". Taking at
                // least one glyph keeps the loop moving when even the first is too wide.
                cut = std::max(fitEnd(at, lineEnd), at + 1);
                while (cut < lineEnd && charWidth(glyphs[size_t(cut)].ch) == 0) ++cut;
                lineEnd = next = cut;
            } else {
                lineEnd = next = cut + 1;
            }
        }
        lines.push_back({at, lineEnd});
        at = next;
    }
}

int THelpTopic::shownEnd(const Line& line) const {
    int end = line.end;
    while (end > line.first && glyphs[size_t(end - 1)].ch == ' ') --end;
    return end;
}

std::string THelpTopic::getLine(int i) const {
    std::string out;
    if (i < 0 || i >= numLines()) return out;
    const Line& line = lines[size_t(i)];
    int end = shownEnd(line);
    for (int g = line.first; g < end; ++g) appendHelpGlyph(out, glyphs[size_t(g)].ch);
    return out;
}

int THelpTopic::maxLineLength() const {
    int widest = 0;
    for (const Line& line : lines) widest = std::max(widest, cells(line.first, shownEnd(line)));
    return widest;
}

std::optional<HelpRefSpot> THelpTopic::refSpot(int i) const {
    // The index is not checked; it must be below numRefs().
    const HelpCrossRef& ref = refs[size_t(i)];
    // Offsets count from 1; anything lower lies before the text (and could not be moved to 0-based).
    if (ref.offset < 1) return std::nullopt;
    int firstByte = ref.offset - 1;
    auto startsAt = std::lower_bound(glyphs.begin(), glyphs.end(), firstByte,
                                     [](const HelpGlyph& g, int byte) { return g.byte < byte; });
    // An offset inside a multi-byte character matches no glyph and gives no spot.
    if (startsAt == glyphs.end() || startsAt->byte != firstByte) return std::nullopt;
    int glyph = int(startsAt - glyphs.begin());
    auto line = std::upper_bound(lines.begin(), lines.end(), glyph, [](int g, const Line& l) { return g < l.first; });
    if (line == lines.begin()) return std::nullopt;
    const Line& on = *(line - 1);
    if (glyph >= on.end) return std::nullopt;
    int last = glyph;
    while (last < on.end && glyphs[size_t(last)].byte < firstByte + ref.length) ++last;
    // The spot stops at the line's end, so a reference that wraps is marked on its first line
    // only.
    return HelpRefSpot{int(line - lines.begin()) - 1, cells(on.first, glyph), cells(glyph, last)};
}
