#include "ui/file_list.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "text/locale_codec.h"
#include "ui/group.h"
#include "ui/scroll_bar.h"
#include "ui/text.h"

bool matchWildcard(std::string_view pattern, std::string_view name) {
    // Greedy match with backtracking to the last star: linear enough for file names.
    size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

namespace {
// What an entry is, following a symbolic link; false for what the list leaves out.
bool entryKind(int dirFd, const dirent& e, bool& isDirectory) {
    if (e.d_type == DT_DIR || e.d_type == DT_REG) {
        isDirectory = e.d_type == DT_DIR;
        return true;
    }
    if (e.d_type != DT_LNK && e.d_type != DT_UNKNOWN) return false;
    struct stat st;
    if (fstatat(dirFd, e.d_name, &st, 0) != 0) return false;  // a dangling link or a link loop
    isDirectory = S_ISDIR(st.st_mode);
    return isDirectory || S_ISREG(st.st_mode);
}

// A name read from a directory, sorted by its first eight bytes before the rest is compared: a
// directory of a hundred thousand names sorts in a few milliseconds.
struct SortKey {
    uint64_t head;  // the first eight bytes, the first one highest; shorter names end in zeros
    uint32_t at;    // where the name starts in the pool
    uint16_t length;
    bool directory;
};

SortKey sortKey(std::string& pool, std::string_view name, bool directory) {
    uint64_t head = 0;
    for (size_t k = 0; k < 8; ++k) head = head << 8 | (k < name.size() ? (unsigned char)name[k] : 0);
    SortKey key{head, uint32_t(pool.size()), uint16_t(name.size()), directory};
    pool += name;
    return key;
}
}  // namespace

std::vector<TSearchRec> readDirectory(const std::string& directory, std::string_view wildcard) {
    std::string pool;
    std::vector<SortKey> keys;
    DIR* d = opendir(directory.c_str());
    if (!d) return {};
    int fd = dirfd(d);
    while (dirent* e = readdir(d)) {
        std::string_view name = e->d_name;
        if (name.empty() || name[0] == '.') continue;
        // Files that cannot match need no look at their inode.
        if (e->d_type == DT_REG && !matchWildcard(wildcard, name)) continue;
        bool isDirectory;
        if (!entryKind(fd, *e, isDirectory)) continue;
        if (isDirectory || matchWildcard(wildcard, name)) keys.push_back(sortKey(pool, name, isDirectory));
    }
    closedir(d);
    // Files first, then directories, each in byte order.
    std::string_view names = pool;
    std::sort(keys.begin(), keys.end(), [names](const SortKey& a, const SortKey& b) {
        if (a.directory != b.directory) return b.directory;
        if (a.head != b.head) return a.head < b.head;
        return names.substr(a.at, a.length) < names.substr(b.at, b.length);
    });
    std::vector<TSearchRec> entries;
    entries.reserve(keys.size() + 1);
    for (const SortKey& k : keys) entries.push_back({std::string(names.substr(k.at, k.length)), k.directory});
    if (directory != "/") entries.push_back({"..", true});
    return entries;
}

void readDetails(const std::string& directory, TSearchRec& rec) {
    rec.detailed = true;
    struct stat st;
    if (stat((directory + rec.name).c_str(), &st) != 0) return;
    rec.time = st.st_mtime;
    if (!rec.directory) rec.size = (long long)st.st_size;
}

TFileList::TFileList(const TRect& bounds, TScrollBar* aScrollBar) : TView(bounds), scrollBar(aScrollBar) {
    options |= ofSelectable | ofFirstClick;
    eventMask |= evBroadcast | evMouseUp | evMouseMove | evMouseAuto | evMouseWheel;
    state |= sfCursorVis;
    if (scrollBar) scrollBar->setStep(size.y * numCols, size.y);
}

void TFileList::notify(ushort command, const TSearchRec* rec) {
    if (!owner) return;
    TEvent e = messageEvent(evBroadcast, command, const_cast<TSearchRec*>(rec));
    owner->handleEvent(e);
}

void TFileList::readDirectory(const std::string& dir, std::string_view wildcard) {
    directory = dir;
    newList(::readDirectory(directory, wildcard));
}

void TFileList::newList(std::vector<TSearchRec> items) {
    drawView();
    list = std::move(items);
    topItem = 0;
    focused = 0;
    search.clear();
    if (scrollBar) scrollBar->setParams(0, 0, range() - 1, scrollBar->pgStep, scrollBar->arStep);
    if (range() > 0) {
        focusItem(0);
    } else {
        // The name field and the info pane forget the entry of the old list.
        static const TSearchRec noFile;
        notify(cmFileFocused, &noFile);
    }
}

std::u32string TFileList::getText(int item) const {
    if (item < 0 || item >= range()) return {};
    std::u32string t = fromLocale(list[size_t(item)].name);
    if (list[size_t(item)].directory) t += U'\\';
    return t;
}

void TFileList::focusItem(int item) {
    drawView();
    focused = item;
    int page = size.y * numCols;
    if (item < topItem) topItem = item - item % size.y;
    else if (item >= topItem + page) topItem = item - item % size.y - size.y * (numCols - 1);
    if (scrollBar) scrollBar->setValue(item);
    if (item >= 0 && item < range()) notify(cmFileFocused, &details(item));
}

TSearchRec& TFileList::details(int item) {
    TSearchRec& rec = list[size_t(item)];
    if (!rec.detailed) readDetails(directory, rec);
    return rec;
}

void TFileList::setState(ushort aState, bool enable) {
    TView::setState(aState, enable);
    // Taking the focus puts the entry under it into the name field, so that Enter takes it.
    if (aState == sfSelected && enable && focused >= 0 && focused < range()) notify(cmFileFocused, &details(focused));
}

void TFileList::focusItemNum(int item) {
    if (range() == 0) return;
    item = std::max(0, std::min(item, range() - 1));
    if (item != focused) search.clear();
    focusItem(item);
}

void TFileList::selectItem(int item) {
    if (item >= 0 && item < range()) notify(cmFileDoubleClicked, &list[size_t(item)]);
}

void TFileList::draw(TDrawSurface& s) {
    bool active = isFocused();
    uchar normal = getColor(active ? 1 : 2), focusedColor = getColor(3), selectedColor = getColor(4);
    uchar divider = getColor(5);
    int colWidth = size.x / numCols + 1;
    for (int i = 0; i < size.y; ++i) {
        for (int j = 0; j < numCols; ++j) {
            int item = j * size.y + i + topItem;
            int col = j * colWidth;
            uchar color = normal;
            if (item == focused && item < range()) {
                color = active ? focusedColor : selectedColor;
                if (active) setCursor(col + 1 + textWidth(getText(item).substr(0, search.size())), i);
            }
            s.fill(col, i, colWidth, 1, U' ', color);
            if (item < range()) {
                // Cut at a cell boundary before the divider.
                std::u32string t = getText(item);
                t.resize(fittingLength(t, colWidth - 2));
                s.text(col + 1, i, t, color);
            } else if (i == 0 && j == 0) {
                s.text(col + 1, i, U"<empty>", getColor(1));
            }
            s.put(col + colWidth - 1, i, U'│', divider);
        }
    }
    if (range() == 0) setCursor(1, 0);
}

int TFileList::itemAt(TPoint p) const {
    int colWidth = size.x / numCols + 1;
    if (p.y < 0) return focused - 1;
    if (p.y >= size.y) return focused + 1;
    if (p.x < 0) return focused - size.y;
    if (p.x >= size.x) return focused + size.y;
    return (p.x / colWidth) * size.y + p.y + topItem;
}

bool TFileList::startsWith(int item, std::u32string_view prefix) const {
    // Read as getText gives it, without making the whole text: a huge list is searched at every key.
    const TSearchRec& rec = list[size_t(item)];
    std::string_view name = rec.name;
    for (size_t k = 0; k < prefix.size(); ++k) {
        if (name.empty()) return rec.directory && prefix[k] == U'\\' && k + 1 == prefix.size();
        LocaleChar u = decodeLocaleChar(name);
        char32_t c = u.length > 0 ? u.code : escapedByte((unsigned char)name[0]);
        name.remove_prefix(size_t(u.length > 0 ? u.length : 1));
        if (upperCase(c) != upperCase(prefix[k])) return false;
    }
    return true;
}

bool TFileList::searchKey(const KeyDownEvent& key) {
    // Letters find the first entry that starts with what was typed so far, in any case.
    if (key.keyCode == kbBack) {
        if (search.empty()) return false;
        search.pop_back();
        return true;
    }
    char32_t c = key.charCode;
    if (c < U' ' || (key.controlKeyState & (kbAltShift | kbCtrlShift))) return false;
    std::u32string next = search + c;
    for (int i = 0; i < range(); ++i) {
        if (!startsWith(i, next)) continue;
        search = next;
        if (i != focused) focusItem(i);
        return true;
    }
    // A letter that finds nothing is still the list's, so it does not press a button.
    return (c < 0x80 && std::isalpha(int(c))) || c >= 0x80;
}

void TFileList::handleEvent(TEvent& event) {
    TView::handleEvent(event);
    if (event.what == evMouseWheel) {
        // The columns scroll sideways: a turn moves by a column, as the scroll bar's arrows do.
        focusItemNum(focused + (event.mouse.wheel == mwUp ? -size.y : size.y));
        clearEvent(event);
        return;
    }
    if (event.what == evMouseDown) {
        bool doubleClick = event.mouse.doubleClick;
        int item = itemAt(makeLocal(event.mouse.where));
        focusItemNum(item);
        TEvent e;
        while (mouseEvent(e, evMouseMove | evMouseAuto)) {
            item = itemAt(makeLocal(e.mouse.where));
            focusItemNum(item);
        }
        if (doubleClick && focused < range()) selectItem(focused);
        clearEvent(event);
        return;
    }
    if (event.what == evBroadcast) {
        if (event.message.infoPtr != scrollBar || !scrollBar) return;
        if (event.message.command == cmScrollBarClicked) select();
        else if (event.message.command == cmScrollBarChanged && scrollBar->value != focused)
            focusItemNum(scrollBar->value);
        return;
    }
    if (event.what != evKeyDown) return;
    const KeyDownEvent& k = event.keyDown;
    if (actingChar(k) == U' ' && !(k.controlKeyState & (kbAltShift | kbCtrlShift))) {
        if (focused < range()) selectItem(focused);
        clearEvent(event);
        return;
    }
    int page = size.y * numCols;
    int item;
    switch (k.keyCode) {
    case kbUp: item = focused - 1; break;
    case kbDown: item = focused + 1; break;
    case kbLeft: item = focused - size.y; break;
    case kbRight: item = focused + size.y; break;
    case kbPgUp: item = focused - page; break;
    case kbPgDn: item = focused + page; break;
    case kbHome: item = topItem; break;
    case kbEnd: item = topItem + page - 1; break;
    case kbCtrlPgUp: item = 0; break;
    case kbCtrlPgDn: item = range() - 1; break;
    default:
        if (searchKey(k)) clearEvent(event);
        return;
    }
    focusItemNum(item);
    clearEvent(event);
}
