#pragma once
// The file dialog's list: what a directory holds, and the two-column sorted list that shows it.
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "ui/view.h"

class TScrollBar;

// Broadcasts of the file dialog: infoPtr is the TSearchRec of the entry (valid until the list is re-read).
inline constexpr ushort cmFileFocused = 57, cmFileDoubleClicked = 58;

struct TSearchRec {
    std::string name;  // as the file system has it (the locale's encoding), without a directory; ".." for the parent
    bool directory = false;
    bool detailed = false;  // size and time have been read
    long long size = 0;
    std::time_t time = 0;
};

// True when `name` matches `pattern` with * (any run) and ? (one character); case counts.
bool matchWildcard(std::string_view pattern, std::string_view name);

// Every entry of `directory` (absolute, with a final '/'): the regular files matching `wildcard`, then the
// subdirectories, each part sorted by byte order, names starting with "." left out, then ".." unless at the
// root. A symbolic link counts as what it points to; a dangling link or a link loop is left out, and nothing
// is read below the directory. An unreadable directory gives nothing. Sizes and times are not read here
// (a huge directory would take long): readDetails reads them for the entry that is shown.
std::vector<TSearchRec> readDirectory(const std::string& directory, std::string_view wildcard);
void readDetails(const std::string& directory, TSearchRec& rec);

// Palette: 1 normal (focused list), 2 normal (unfocused list), 3 focused item, 4 selected item, 5 divider.
class TFileList : public TView {
public:
    TFileList(const TRect& bounds, TScrollBar* scrollBar);

    static constexpr int numCols = 2;
    std::string directory;  // where the entries are
    std::vector<TSearchRec> list;
    int topItem = 0, focused = 0;
    TScrollBar* scrollBar;

    void readDirectory(const std::string& dir, std::string_view wildcard);
    void newList(std::vector<TSearchRec> items);
    int range() const { return int(list.size()); }
    // The entry as the list shows it: a directory with a trailing backslash.
    std::u32string getText(int item) const;

    void focusItem(int item);
    void focusItemNum(int item);
    void selectItem(int item);

    void draw(TDrawSurface& s) override;
    void handleEvent(TEvent& event) override;
    void setState(ushort aState, bool enable) override;
    const TPalette& getPalette() const override {
        static const TPalette palette{26, 26, 27, 28, 29};
        return palette;
    }

private:
    std::u32string search;  // the prefix typed so far
    void notify(ushort command, const TSearchRec* rec);
    int itemAt(TPoint local) const;
    // The entry with its size and time read.
    TSearchRec& details(int item);
    bool startsWith(int item, std::u32string_view prefix) const;
    bool searchKey(const KeyDownEvent& key);
};
