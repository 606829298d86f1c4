#pragma once
// A dialog host for the file flows: it answers each file dialog with the next scripted command
// (cmOK when none is left) and records the titles of the dialogs and the messages it was given.
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dialog_host.h"
#include "tv.h"

struct ShownMessage {
    std::string text;
    uint16_t options;
    bool operator==(const ShownMessage&) const = default;
};

class RecordingHost : public DialogHost {
public:
    uint16_t executeDialog(TDialog* dialog, void*) override {
        ADD_FAILURE() << "unexpected dialog";
        TObject::destroy(dialog);
        return cmCancel;
    }
    uint16_t execView(TDialog* dialog) override {
        viewTitles.push_back(toUtf8(dialog->title));
        if (viewResults.empty()) return cmOK;
        uint16_t result = viewResults.front();
        viewResults.pop_front();
        return result;
    }
    void messageBox(std::string_view text, uint16_t options) override { messages.push_back({std::string(text), options}); }

    std::deque<uint16_t> viewResults;
    std::vector<std::string> viewTitles;
    std::vector<ShownMessage> messages;
};
