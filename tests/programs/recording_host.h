#pragma once
// A dialog host for flows that only show messages: it records them and runs no dialog.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dialog_host.h"

struct ShownMessage {
    std::string text;
    uint16_t options;
    bool operator==(const ShownMessage&) const = default;
};

class RecordingHost : public DialogHost {
public:
    uint16_t executeDialog(TDialog*, void*) override {
        ADD_FAILURE() << "unexpected dialog";
        return 11;
    }
    uint16_t execView(TDialog*) override {
        ADD_FAILURE() << "unexpected dialog";
        return 11;
    }
    void messageBox(std::string_view text, uint16_t options) override { messages.push_back({std::string(text), options}); }

    std::vector<ShownMessage> messages;
};
