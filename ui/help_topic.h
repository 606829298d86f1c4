#pragma once
// One help topic and its layout in a text area of a given width, in screen cells: pure logic, the
// help viewer draws what this gives.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "text/help_format.h"
#include "ui/help_topic_text.h"

// Where a cross reference lands on the laid-out lines, in cells.
struct HelpRefSpot {
    int line;
    int column;
    int length;
};

class THelpTopic {
public:
    THelpTopic(std::vector<HelpParagraph> paragraphs, std::vector<HelpCrossRef> crossRefs);

    // The topic shown for a context that has no readable topic.
    static std::unique_ptr<THelpTopic> missing();

    // Lays the text out again for `width` cells (at least 1).
    void setWidth(int width);
    int width() const { return wrapWidth; }

    int numLines() const { return int(lines.size()); }
    // Line `i` as UTF-8 without its trailing blanks; empty outside the text.
    std::string getLine(int i) const;
    // Cells of the widest line, for sideways scrolling.
    int maxLineLength() const;

    int numRefs() const { return int(refs.size()); }
    const HelpCrossRef& crossRef(int i) const { return refs[size_t(i)]; }
    // Nothing when the reference points outside the text or at a line end.
    std::optional<HelpRefSpot> refSpot(int i) const;

    const std::vector<HelpParagraph>& paragraphs() const { return paras; }

private:
    struct Line {
        int first;  // glyph range, line break excluded
        int end;
    };
    void wrapParagraph(int first, int end, bool wrap);
    int shownEnd(const Line& line) const;  // trailing blanks are not drawn
    int cells(int first, int end) const;
    // The first glyph from `first` on that no longer fits in the width.
    int fitEnd(int first, int end) const;

    std::vector<HelpParagraph> paras;
    std::vector<HelpCrossRef> refs;
    std::vector<HelpGlyph> glyphs;
    std::vector<Line> lines;
    int wrapWidth = 0;
};
