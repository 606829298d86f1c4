/*
 * Builds the file dialog, keeps its width in step with the screen, and turns what is typed into a
 * full path. OK and a double click in the list both arrive as cmOK, and valid() then decides: a
 * wildcard or a directory lists again through changeTo() and keeps the dialog open, while an
 * acceptable file name lets it close. directory and wildCard are the state behind this;
 * showFilter() passes them on to the name field and the info pane.
 */
#include "ui/file_dialog.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "text/locale_codec.h"
#include "ui/button.h"
#include "ui/history.h"
#include "ui/message_box.h"
#include "ui/program.h"
#include "ui/scroll_bar.h"
#include "ui/static_text.h"
#include "ui/text.h"

namespace {
// The file name part of a path: what follows the last '/'.
std::string_view lastPart(std::string_view path) {
    size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Keeps the slash, so that parent and last part join back to the whole: "/work/a.txt" gives
// "/work/". The result points into the argument, which must outlive it.
std::string_view parentOf(std::string_view path) {
    size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

// A name's split into stem and extension (the extension starts at the last '.').
std::pair<std::string_view, std::string_view> splitName(std::string_view name) {
    // The dot stays with the extension: "a.tar.gz" gives "a.tar" and ".gz".
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return {name, {}};
    return {name.substr(0, dot), name.substr(dot)};
}

std::string currentDirectory() {
    std::vector<char> buf(4096);
    // A buffer too small for the path is doubled and tried again; any other failure falls back to
    // the root.
    while (!getcwd(buf.data(), buf.size())) {
        if (errno != ERANGE) return "/";
        buf.resize(buf.size() * 2);
    }
    std::string dir = buf.data();
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

// The dialog as it is built; on screens widenFrom to widenTo columns wide it takes the screen's width
// less widenMargin, and what lies on its right moves or grows by the difference.
constexpr int builtWidth = 49, dialogHeight = 19;
constexpr int widenFrom = 64, widenTo = 90, widenMargin = 14;
// The name field holds one character less than this.
constexpr int nameLength = 260;
// Places at the built width.
constexpr TRect nameRect{3, 3, 31, 4}, historyRect{31, 3, 34, 4}, listRect{3, 6, 34, 14}, barRect{3, 14, 34, 15},
    filesLabelRect{2, 5, 8, 6}, firstButtonRect{35, 3, 46, 5}, infoRect{1, 16, 48, 18};
constexpr int inputLabelLeft = 2, inputLabelRow = 2, buttonStep = 3;

// A screen of 80 columns gives 66 and one of 64 gives 50, while 63 or 100 gives the built width of
// 49. Without an application, 80 columns are assumed.
int dialogWidth() {
    int screen = TProgram::application ? TProgram::application->size.x : 80;
    return screen >= widenFrom && screen <= widenTo ? screen - widenMargin : builtWidth;
}

TRect stretched(TRect r, int dx) {
    r.b.x += dx;
    return r;
}

TRect shifted(TRect r, int dx) { return r.move(dx, 0); }
}  // namespace

// Works on the text alone, without asking the file system, so ".." drops the part before it even
// if that is a symbolic link. "..\src/" typed in "/work/lib/" gives "/work/src/", and an empty
// name gives the directory itself.
std::string expandFileName(std::string_view typed, std::string_view directory) {
    std::string path;
    for (char c : typed) path += c == '\\' ? '/' : c;
    if (path.empty() || path[0] != '/') path = std::string(directory) + "/" + path;
    bool trailing = path.back() == '/';
    // The parts point into path, which must stay unchanged until they are joined.
    std::vector<std::string_view> parts;
    std::string_view rest = path;
    while (!rest.empty()) {
        size_t slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // At the root there is nothing to drop, and ".." is ignored.
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string out;
    for (std::string_view p : parts) (out += '/') += p;
    if (out.empty() || trailing) out += '/';
    return out;
}

bool isWild(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

bool isDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The file itself need not exist, but its directory must.
bool validFileName(const std::string& path) {
    if (path.find_first_of("<>|\"") != std::string::npos) return false;
    if (lastPart(path).empty()) return false;
    return isDirectory(std::string(parentOf(path)));
}

// Fills in what the name lacks from the wildcard: "/work/main" with "*.cpp" becomes
// "/work/main.cpp". A path that ends in a slash takes both parts.
std::string addWildcardParts(std::string_view path, std::string_view wildcard) {
    auto [stem, ext] = splitName(lastPart(path));
    if (!stem.empty() && !ext.empty()) return std::string(path);
    auto [wildStem, wildExt] = splitName(lastPart(wildcard));
    std::string out(parentOf(path));
    out += stem.empty() ? wildStem : stem;
    out += ext.empty() ? wildExt : ext;
    return out;
}

TFileDialog::TFileDialog(std::string_view wildcard, std::string_view title, std::string_view inputName, ushort options,
                         uchar histId)
    : TDialog(TRect(0, 0, dialogWidth(), dialogHeight), title), wildCard(wildcard), directory(currentDirectory()) {
    // The parameter hides the view's member of the same name; fdOKButton below is tested in the
    // parameter.
    this->options |= ofCentered;
    flags |= wfGrow;
    int dx = size.x - builtWidth;
    // The label and the history button are handed this field, and the list its scroll bar, so
    // those are made first.
    fileName = new TFileInputLine(stretched(nameRect, dx), nameLength);
    fileName->setText(fromLocale(wildcard));
    insert(fileName);
    int labelEnd = inputLabelLeft + 1 + cstrlen(fromUtf8(inputName));
    insert(new TLabel(TRect(inputLabelLeft, inputLabelRow, labelEnd, inputLabelRow + 1), inputName, fileName));
    auto* history = new THistory(shifted(historyRect, dx), fileName, histId);
    insert(history);
    auto* bar = new TScrollBar(stretched(barRect, dx));
    insert(bar);
    fileList = new TFileList(stretched(listRect, dx), bar);
    insert(fileList);
    insert(new TLabel(filesLabelRect, "~F~iles", fileList));
    // ownerResized() adjusts only the views recorded here and below, so one that depends on the
    // width must be added to one of the two lists.
    widthFollowers = {{fileName, bar, fileList}, {history}};
    TRect r = shifted(firstButtonRect, dx);
    if (options & fdOKButton) {
        auto* ok = new TButton(r, "O~K~", cmOK, bfDefault);
        insert(ok);
        widthFollowers.moved.push_back(ok);
        // Cancel goes three rows below OK, or takes its place when there is no OK button.
        r.move(0, buttonStep);
    }
    auto* cancel = new TButton(r, "Cancel", cmCancel, bfNormal);
    insert(cancel);
    widthFollowers.moved.push_back(cancel);
    infoPane = new TFileInfoPane(stretched(infoRect, dx));
    insert(infoPane);
    widthFollowers.stretched.push_back(infoPane);
    selectNext(false);
    showFilter();
    fileList->readDirectory(directory, wildCard);
}

// Both views keep their own copy, so this must run after each change of directory or wildCard.
void TFileDialog::showFilter() {
    fileName->wildCard = wildCard;
    infoPane->filter = directory + wildCard;
}

void TFileDialog::ownerResized(TPoint oldOwnerSize) {
    // The width follows the screen's as when the dialog is made, so that it looks the same as one
    // made at the new size; what lies on its right moves or grows with it.
    TPoint oldSize = size;
    // The difference may be negative: when the screen grows from 90 to 100 columns, the dialog
    // goes from 76 to 49.
    int dx = dialogWidth() - size.x;
    if (dx != 0) {
        size.x += dx;
        frame->setBounds(getExtent());
        for (TView* v : widthFollowers.stretched) v->setBounds(stretched(v->getBounds(), dx));
        for (TView* v : widthFollowers.moved) v->setBounds(shifted(v->getBounds(), dx));
    }
    keepPlace(oldOwnerSize, oldSize);
}

std::string TFileDialog::getFileName() const {
    std::string path = expandFileName(toLocale(fileName->data), directory);
    // Asked before the wildcard fills in an extension, or the directory "src" would turn into
    // "src.cpp".
    if (isDirectory(path)) return path;
    return addWildcardParts(path, wildCard);
}

void TFileDialog::handleEvent(TEvent& event) {
    TDialog::handleEvent(event);
    if (event.what == evBroadcast && event.message.command == cmFileDoubleClicked) {
        // Queued as a command, a double click passes the same checks in valid() as the OK button.
        TEvent ok = messageEvent(evCommand, cmOK);
        putEvent(ok);
        clearEvent(event);
    }
}

void TFileDialog::changeTo(std::string dir, std::string wildcard) {
    // dir must not be empty, since back() needs a character; both calls in valid() pass a path
    // with at least a slash.
    if (dir.back() != '/') dir += '/';
    directory = std::move(dir);
    wildCard = std::move(wildcard);
    showFilter();
    fileList->select();
    fileList->readDirectory(directory, wildCard);
}

bool TFileDialog::valid(ushort command) {
    if (!TDialog::valid(command)) return false;
    // The close icon leaves as Cancel does.
    if (command == cmValid || command == cmCancel || command == cmClose) return true;
    std::string name = getFileName();
    if (isWild(name)) {
        std::string dir(parentOf(name));
        if (!isWild(dir) && isDirectory(dir)) {
            changeTo(dir, std::string(lastPart(name)));
            return false;
        }
    } else if (isDirectory(name)) {
        // The filter stays as it was, and only the directory changes.
        changeTo(name, wildCard);
        return false;
    } else if (validFileName(name)) {
        TEvent e;
        e.what = evBroadcast;
        e.message.command = cmRecordHistory;
        // Handed straight to the views inside rather than queued, so it reaches them before this
        // method lets the dialog close.
        TGroup::handleEvent(e);
        return true;
    }
    messageBox("Invalid file name: '" + toUtf8(fromLocale(name)) + "'", mfError | mfOKButton);
    return false;
}
