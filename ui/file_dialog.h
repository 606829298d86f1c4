#pragma once
// The file dialog: a name field with its history, the list of a directory, OK and Cancel, and an info pane.
// Names are in the locale's encoding, as the file system has them; the dialog keeps its own directory
// and never changes the process's.
#include <string>
#include <string_view>
#include <vector>

#include "ui/file_info_pane.h"
#include "ui/file_input_line.h"
#include "ui/file_list.h"
#include "ui/window.h"

inline constexpr ushort fdOKButton = 0x0001;

// A typed name made absolute against `directory` (absolute, with a final '/'): '/' and '\' both separate,
// "." and ".." are resolved (never above the root), the result uses '/' and keeps a final '/' if typed.
std::string expandFileName(std::string_view typed, std::string_view directory);
bool isWild(std::string_view name);
bool isDirectory(const std::string& path);
// An existing directory part, a name, and none of the characters < > | ".
bool validFileName(const std::string& path);
// Fills in what the last part of `path` lacks from `wildcard`: its extension for a bare name, its name part
// for a bare extension, both for nothing.
std::string addWildcardParts(std::string_view path, std::string_view wildcard);

class TFileDialog : public TDialog {
public:
    TFileDialog(std::string_view wildcard, std::string_view title, std::string_view inputName, ushort options,
                uchar histId);

    TFileInputLine* fileName;
    TFileList* fileList;
    TFileInfoPane* infoPane;
    std::string wildCard;
    std::string directory;  // absolute, with a final '/'

    // The name in the field as an absolute path with '/' separators, the wildcard's parts filled in.
    std::string getFileName() const;
    void handleEvent(TEvent& event) override;
    void ownerResized(TPoint oldOwnerSize) override;
    // On OK: a wildcard or a directory re-reads the list and keeps the dialog open; a valid name ends it.
    bool valid(ushort command) override;

private:
    // The views that grow with the dialog's width, and those that move with it.
    struct {
        std::vector<TView*> stretched, moved;
    } widthFollowers;
    void changeTo(std::string dir, std::string wildcard);
    // Tells the name field and the info pane the directory and the wildcard.
    void showFilter();
};
