#pragma once
// Static texts (0x0A breaks a line, 0x03 centres it, long lines wrap at blanks) and labels.
#include "ui/view.h"

// Palette: 1 text.
class TStaticText : public TView {
public:
    TStaticText(const TRect& bounds, std::string_view text);
    void draw(TDrawSurface& s) override;
    const TPalette& getPalette() const override {
        static const TPalette palette{6};
        return palette;
    }
    void setText(std::string_view text);
    const std::u32string& text() const { return txt; }

    // The rows the text takes in `width` columns: each row's text and its start column.
    struct Row {
        std::u32string text;
        int column;
    };
    static std::vector<Row> layout(std::u32string_view text, int width);

protected:
    std::u32string txt;

private:
    // The rows of `txt` as last laid out, and the width they were laid out for (-1: none yet).
    std::vector<Row> rows;
    int rowsWidth = -1;
};

// Palette: 1 normal, 2 lit (linked control focused), 3 hot key.
class TLabel : public TStaticText {
public:
    TLabel(const TRect& bounds, std::string_view text, TView* link);
    void draw(TDrawSurface& s) override;
    void handleEvent(TEvent& event) override;
    const TPalette& getPalette() const override {
        static const TPalette palette{7, 8, 9, 9};
        return palette;
    }

    TView* link;

private:
    void focusLink(TEvent& event);
};
