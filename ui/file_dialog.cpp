#include "ui/file_dialog.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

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

std::string_view parentOf(std::string_view path) {
    size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

// A name's split into stem and extension (the extension starts at the last '.').
std::pair<std::string_view, std::string_view> splitName(std::string_view name) {
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return {name, {}};
    return {name.substr(0, dot), name.substr(dot)};
}

std::string currentDirectory() {
    std::vector<char> buf(4096);
    while (!getcwd(buf.data(), buf.size())) {
        if (errno != ERANGE) return "/";
        buf.resize(buf.size() * 2);
    }
    std::string dir = buf.data();
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

// Built 49 wide, the dialog takes the screen's width less 14 on screens 64 to 90 columns wide.
int dialogWidth() {
    int screen = TProgram::application ? TProgram::application->size.x : 80;
    return screen >= 64 && screen <= 90 ? screen - 14 : 49;
}
}  // namespace

std::string expandFileName(std::string_view typed, std::string_view directory) {
    std::string path;
    for (char c : typed) path += c == '\\' ? '/' : c;
    if (path.empty() || path[0] != '/') path = std::string(directory) + "/" + path;
    bool trailing = path.back() == '/';
    std::vector<std::string_view> parts;
    std::string_view rest = path;
    while (!rest.empty()) {
        size_t slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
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

bool validFileName(const std::string& path) {
    if (path.find_first_of("<>|\"") != std::string::npos) return false;
    if (lastPart(path).empty()) return false;
    return isDirectory(std::string(parentOf(path)));
}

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
    : TDialog(TRect(0, 0, dialogWidth(), 19), title), wildCard(wildcard), directory(currentDirectory()) {
    this->options |= ofCentered;
    flags |= wfGrow;
    int dx = size.x - 49;
    fileName = new TFileInputLine(TRect(3, 3, 31 + dx, 4), 260);
    fileName->setText(fromUtf8(wildcard));
    insert(fileName);
    insert(new TLabel(TRect(2, 2, 3 + cstrlen(fromUtf8(inputName)), 3), inputName, fileName));
    insert(new THistory(TRect(31 + dx, 3, 34 + dx, 4), fileName, histId));
    auto* bar = new TScrollBar(TRect(3, 14, 34 + dx, 15));
    insert(bar);
    fileList = new TFileList(TRect(3, 6, 34 + dx, 14), bar);
    insert(fileList);
    insert(new TLabel(TRect(2, 5, 8, 6), "~F~iles", fileList));
    TRect r(35 + dx, 3, 46 + dx, 5);
    if (options & fdOKButton) {
        insert(new TButton(r, "O~K~", cmOK, bfDefault));
        r.move(0, 3);
    }
    insert(new TButton(r, "Cancel", cmCancel, bfNormal));
    insert(new TFileInfoPane(TRect(1, 16, 48 + dx, 18)));
    selectNext(false);
    fileList->readDirectory(directory, wildCard);
}

std::string TFileDialog::getFileName() const {
    std::string path = expandFileName(toUtf8(fileName->data), directory);
    if (isDirectory(path)) return path;
    return addWildcardParts(path, wildCard);
}

void TFileDialog::handleEvent(TEvent& event) {
    TDialog::handleEvent(event);
    if (event.what == evBroadcast && event.message.command == cmFileDoubleClicked) {
        TEvent ok = messageEvent(evCommand, cmOK);
        putEvent(ok);
        clearEvent(event);
    }
}

void TFileDialog::changeTo(std::string dir, std::string wildcard) {
    if (dir.back() != '/') dir += '/';
    directory = std::move(dir);
    wildCard = std::move(wildcard);
    fileList->select();
    fileList->readDirectory(directory, wildCard);
}

bool TFileDialog::valid(ushort command) {
    if (!TDialog::valid(command)) return false;
    if (command == cmValid || command == cmCancel) return true;
    std::string name = getFileName();
    if (isWild(name)) {
        std::string dir(parentOf(name));
        if (!isWild(dir) && isDirectory(dir)) {
            changeTo(dir, std::string(lastPart(name)));
            return false;
        }
    } else if (isDirectory(name)) {
        changeTo(name, wildCard);
        return false;
    } else if (validFileName(name)) {
        TEvent e;
        e.what = evBroadcast;
        e.message.command = cmRecordHistory;
        TGroup::handleEvent(e);
        return true;
    }
    messageBox("Invalid file name: '" + name + "'", mfError | mfOKButton);
    return false;
}
