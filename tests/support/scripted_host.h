#pragma once
// A dialog host that plays a script: each dialog it is given must be the one the script expects;
// it answers with the scripted command and, unless that is a cancel, the scripted change of the
// data block. It keeps the block as the dialog was given it and the dialog as it showed it.
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "conventions/dialog_host.h"
#include "tests/support/recording_host.h"
#include "ui/render.h"
#include "ui/tv.h"

struct Step {
    std::string title;
    uint16_t result;
    std::function<void(void* block)> edit = nullptr;
};

struct ShownDialog {
    std::string title;
    std::vector<unsigned char> block;  // as the flow handed it over
    std::vector<std::string> screen;   // the dialog drawn at its own bounds
};

// The size a dialog's block must have, told by its title.
using BlockSize = std::function<size_t(const std::string& title)>;

class ScriptedHost : public DialogHost {
public:
    // Without `blockSize` the block is taken to be as large as the dialog says.
    explicit ScriptedHost(std::vector<Step> script = {}, BlockSize blockSize = nullptr)
        : steps(script.begin(), script.end()), blockSize_(std::move(blockSize)) {}

    uint16_t executeDialog(TDialog* dialog, void* data) override {
        if (!dialog) return cmCancel;
        ShownDialog shown{toUtf8(dialog->title), {}, {}};
        size_t size = dialog->dataSize();
        if (blockSize_) {
            size = blockSize_(shown.title);
            EXPECT_EQ(size, dialog->dataSize()) << shown.title;
        }
        if (data) {
            shown.block.assign(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
            dialog->setData(data);
        }
        shown.screen = renderLines(*dialog);
        log.push_back("dialog " + shown.title);
        dialogs.push_back(shown);
        TObject::destroy(dialog);
        if (steps.empty()) {
            ADD_FAILURE() << "unscripted dialog " << shown.title;
            return cmCancel;
        }
        Step step = steps.front();
        steps.pop_front();
        if (shown.title != step.title) {
            ADD_FAILURE() << "dialog " << shown.title << " where the script has " << step.title;
            return cmCancel;
        }
        if (step.result != cmCancel && step.edit && data) step.edit(data);
        return step.result;
    }

    uint16_t execView(TDialog*) override {
        ADD_FAILURE() << "unexpected execView";
        return cmCancel;
    }

    void messageBox(std::string_view text, uint16_t options) override {
        log.push_back("message " + std::string(text));
        messages.push_back({std::string(text), options});
    }

    bool finished() const { return steps.empty(); }

    std::deque<Step> steps;
    std::vector<ShownDialog> dialogs;
    std::vector<ShownMessage> messages;
    std::vector<std::string> log;

private:
    BlockSize blockSize_;
};

// A block edit that leaves these bytes at its start.
inline std::function<void(void*)> writeBlock(std::vector<uint8_t> bytes) {
    return [=](void* block) { std::memcpy(block, bytes.data(), bytes.size()); };
}
