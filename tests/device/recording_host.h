#pragma once
// A dialog host that records the messages shown and answers dialogs from a script.
#include <string>
#include <vector>

#include "dialog_host.h"

struct ShownMessage {
    std::string text;
    uint16_t options;
    bool operator==(const ShownMessage&) const = default;
};

class RecordingHost : public DialogHost {
public:
    std::vector<ShownMessage> messages;
    int dialogsRun = 0;

    // The flows tested with this host build no dialogs; one that did would be counted here.
    uint16_t executeDialog(TDialog*, void*) override {
        ++dialogsRun;
        return 11;
    }
    uint16_t execView(TDialog*) override { return 11; }
    void messageBox(std::string_view text, uint16_t options) override {
        messages.push_back({std::string(text), options});
    }
};
