#include "ui/file_list.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>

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

std::vector<TSearchRec> readDirectory(const std::string& directory, std::string_view wildcard) {
    std::vector<TSearchRec> files, dirs;
    DIR* d = opendir(directory.c_str());
    if (!d) return {};
    int fd = dirfd(d);
    while (files.size() + dirs.size() < maxDirectoryEntries) {
        dirent* e = readdir(d);
        if (!e) break;
        std::string_view name = e->d_name;
        if (name.empty() || name[0] == '.') continue;
        // Files that cannot match need no look at their inode.
        if (e->d_type == DT_REG && !matchWildcard(wildcard, name)) continue;
        struct stat st;
        if (fstatat(fd, e->d_name, &st, 0) != 0) continue;  // a dangling link or a link loop
        TSearchRec rec{std::string(name), S_ISDIR(st.st_mode), (long long)st.st_size, st.st_mtime};
        if (rec.directory) dirs.push_back(std::move(rec));
        else if (S_ISREG(st.st_mode) && matchWildcard(wildcard, name)) files.push_back(std::move(rec));
    }
    closedir(d);
    auto byName = [](const TSearchRec& a, const TSearchRec& b) { return a.name < b.name; };
    std::sort(files.begin(), files.end(), byName);
    std::sort(dirs.begin(), dirs.end(), byName);
    files.insert(files.end(), std::make_move_iterator(dirs.begin()), std::make_move_iterator(dirs.end()));
    if (directory != "/") {
        struct stat st;
        TSearchRec up{"..", true, 0, 0};
        if (stat((directory + "..").c_str(), &st) == 0) up.time = st.st_mtime;
        files.push_back(std::move(up));
    }
    return files;
}

TFileList::TFileList(const TRect& bounds, TScrollBar* aScrollBar) : TView(bounds), scrollBar(aScrollBar) {
    options |= ofSelectable | ofFirstClick;
    eventMask |= evBroadcast | evMouseUp | evMouseMove | evMouseAuto;
    state |= sfCursorVis;
    if (scrollBar) scrollBar->setStep(size.y * numCols, size.y);
}

void TFileList::notify(ushort command, const TSearchRec* rec) {
    if (!owner) return;
    TEvent e = messageEvent(evBroadcast, command, const_cast<TSearchRec*>(rec));
    owner->handleEvent(e);
}

void TFileList::readDirectory(const std::string& directory, std::string_view wildcard) {
    newList(::readDirectory(directory, wildcard));
}

void TFileList::newList(std::vector<TSearchRec> items) {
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
    std::u32string t = fromUtf8(list[size_t(item)].name);
    if (list[size_t(item)].directory) t += U'\\';
    return t;
}

void TFileList::focusItem(int item) {
    focused = item;
    int page = size.y * numCols;
    if (item < topItem) topItem = item - item % size.y;
    else if (item >= topItem + page) topItem = item - item % size.y - size.y * (numCols - 1);
    if (scrollBar) scrollBar->setValue(item);
    if (item >= 0 && item < range()) notify(cmFileFocused, &list[size_t(item)]);
}

void TFileList::setState(ushort aState, bool enable) {
    TView::setState(aState, enable);
    // Taking the focus puts the entry under it into the name field, so that Enter takes it.
    if (aState == sfSelected && enable && focused >= 0 && focused < range())
        notify(cmFileFocused, &list[size_t(focused)]);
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
                if (active) setCursor(col + 1 + int(search.size()), i);
            }
            s.fill(col, i, colWidth, 1, U' ', color);
            if (item < range()) {
                std::u32string t = getText(item);
                if (int(t.size()) > colWidth - 2) t.resize(size_t(colWidth - 2));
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

bool TFileList::searchKey(const KeyDownEvent& key) {
    // Letters find the first entry that starts with what was typed so far, in any case.
    auto matches = [&](const std::u32string& prefix) {
        for (int i = 0; i < range(); ++i) {
            std::u32string t = getText(i);
            if (t.size() < prefix.size()) continue;
            bool same = true;
            for (size_t k = 0; k < prefix.size() && same; ++k) same = upperCase(t[k]) == upperCase(prefix[k]);
            if (same) return i;
        }
        return -1;
    };
    if (key.keyCode == kbBack) {
        if (search.empty()) return false;
        search.pop_back();
        return true;
    }
    char32_t c = key.charCode;
    if (c < U' ' || (key.controlKeyState & (kbAltShift | kbCtrlShift))) return false;
    std::u32string next = search + c;
    int found = matches(next);
    if (found >= 0) {
        search = next;
        if (found != focused) focusItem(found);
        return true;
    }
    // A letter that finds nothing is still the list's, so it does not press a button.
    return (c < 0x80 && std::isalpha(int(c))) || c >= 0x80;
}

void TFileList::handleEvent(TEvent& event) {
    TView::handleEvent(event);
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
    if (k.charCode == U' ' && !(k.controlKeyState & (kbAltShift | kbCtrlShift))) {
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
