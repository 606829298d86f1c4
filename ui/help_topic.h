#pragma once
// One help topic and its layout in a text area of a given width: pure logic,
// the help viewer draws what this gives.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/help_topic_text.h"

struct HelpParagraph {
    std::string text;  // raw bytes as stored in the help file
    bool wrap;         // true: word-wrapped to the width; false: lines shown as stored
};

struct HelpCrossRef {
    int target;  // help context to open; negative when the compiler found no topic
    int offset;  // 1-based byte position in the concatenated paragraph texts
    int length;  // highlighted bytes
};

// Where a cross reference lands on the laid-out lines, in characters.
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

    // Lays the text out again for `width` columns (at least 1).
    void setWidth(int width);
    int width() const { return width_; }

    int numLines() const { return static_cast<int>(lines_.size()); }
    // Line `i` as UTF-8 without its trailing blanks; empty outside the text.
    std::string getLine(int i) const;
    // Characters of the widest line, for sideways scrolling.
    int maxLineLength() const;

    int numRefs() const { return static_cast<int>(crossRefs_.size()); }
    const HelpCrossRef& crossRef(int i) const { return crossRefs_[i]; }
    // Nothing when the reference points outside the text or at a line end.
    std::optional<HelpRefSpot> refSpot(int i) const;

    const std::vector<HelpParagraph>& paragraphs() const { return paragraphs_; }

private:
    struct Line {
        int first;  // glyph range, line break excluded
        int end;
    };
    void wrapParagraph(int first, int end, bool wrap);
    int shownEnd(const Line& line) const;  // trailing blanks are not drawn

    std::vector<HelpParagraph> paragraphs_;
    std::vector<HelpCrossRef> crossRefs_;
    std::vector<HelpGlyph> glyphs_;
    std::vector<Line> lines_;
    int width_ = 0;
};
