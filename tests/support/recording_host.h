#pragma once
// A dialog host that records what the flows showed: the titles of the dialogs with the scripted
// answer to each, the titles of the views it ran, and the messages.
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "conventions/dialog_host.h"
#include "ui/tv.h"

struct ShownMessage {
    std::string text;
    uint16_t options;
    bool operator==(const ShownMessage&) const = default;
};

class RecordingHost : public DialogHost {
public:
    // Each dialog takes the next of dialogResults; one the test did not answer fails it and is cancelled.
    uint16_t executeDialog(TDialog* dialog, void*) override {
        dialogTitles.push_back(dialog ? toUtf8(dialog->title) : "(null)");
        TObject::destroy(dialog);
        if (dialogResults.empty()) {
            ADD_FAILURE() << "unexpected dialog " << dialogTitles.back();
            return cmCancel;
        }
        uint16_t result = dialogResults.front();
        dialogResults.pop_front();
        return result;
    }
    // Each view takes the next of viewResults, cmOK when none is left.
    uint16_t execView(TDialog* dialog) override {
        viewTitles.push_back(toUtf8(dialog->title));
        if (viewResults.empty()) return cmOK;
        uint16_t result = viewResults.front();
        viewResults.pop_front();
        return result;
    }
    void messageBox(std::string_view text, uint16_t options) override {
        messages.push_back({std::string(text), options});
    }

    std::deque<uint16_t> dialogResults;
    std::vector<std::string> dialogTitles;
    std::deque<uint16_t> viewResults;
    std::vector<std::string> viewTitles;
    std::vector<ShownMessage> messages;
};
