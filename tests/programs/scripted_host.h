#pragma once
// A dialog host that plays a script: each dialog it is given must be the one the script expects;
// it answers with the scripted command and, unless that is a cancel, the scripted change of the
// data block. It keeps the block as the dialog was given it and the dialog as it showed it.
#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dialog_host.h"
#include "program_session.h"
#include "recording_host.h"
#include "render.h"
#include "tv.h"

inline const std::string editorTitle = "Aktuális program beállítás";
inline const std::string pulseTitle = "Idözítés beállítás";
inline const std::string tableTitle = "Programtáblázat";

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

class ScriptedHost : public DialogHost {
public:
    explicit ScriptedHost(std::vector<Step> script) : steps(script.begin(), script.end()) {}

    uint16_t executeDialog(TDialog* dialog, void* data) override {
        if (!dialog) return cmCancel;
        ShownDialog shown{toUtf8(dialog->title), {}, {}};
        size_t size = blockSize(shown.title);
        EXPECT_EQ(size, dialog->dataSize()) << shown.title;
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
    static size_t blockSize(const std::string& title) {
        if (title == editorTitle) return sizeof(EditorData);
        if (title == pulseTitle) return sizeof(PulseData);
        return sizeof(uint16_t);
    }
};

// An input line's data as the view leaves it: at most two characters and a terminating zero.
inline void setEntry(char (&entry)[3], std::string_view text) {
    std::memset(entry, 0, sizeof entry);
    std::memcpy(entry, text.data(), std::min(text.size(), sizeof entry - 1));
}

// Block edits as a user would leave them.
inline std::function<void(void*)> typeTimes(const char* onHour, const char* onMinute, const char* offHour,
                                            const char* offMinute) {
    return [=](void* block) {
        auto* d = static_cast<EditorData*>(block);
        setEntry(d->onHour, onHour), setEntry(d->onMinute, onMinute);
        setEntry(d->offHour, offHour), setEntry(d->offMinute, offMinute);
    };
}

inline std::function<void(void*)> typePulse(const char* seconds) {
    return [=](void* block) { setEntry(static_cast<PulseData*>(block)->seconds, seconds); };
}

inline std::function<void(void*)> selectRow(uint16_t row) {
    return [=](void* block) { std::memcpy(block, &row, sizeof row); };
}
