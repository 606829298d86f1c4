#pragma once
// A dialog host that looks at each dialog it is given, then ends it as the script says.
#include <deque>
#include <string>
#include <vector>

#include "recording_host.h"
#include "render.h"
#include "tv.h"

struct DialogAnswer {
    uint16_t result;
    std::vector<uint8_t> data;  // written into the data block unless the result is cmCancel
};

struct SeenDialog {
    std::vector<std::string> screen;  // the dialog drawn at its own bounds
    std::vector<uint8_t> presetData;  // the data block as it was handed over
};

class ScriptedDialogHost : public RecordingHost {
public:
    std::deque<DialogAnswer> answers;
    std::vector<SeenDialog> seen;

    uint16_t executeDialog(TDialog* dialog, void* data) override {
        if (!dialog) return cmCancel;
        SeenDialog s;
        if (data) {
            dialog->setData(data);
            s.presetData.resize(dialog->dataSize());
            dialog->getData(s.presetData.data());
        }
        s.screen = renderLines(*dialog);
        seen.push_back(s);
        DialogAnswer a = answers.empty() ? DialogAnswer{cmCancel, {}} : answers.front();
        if (!answers.empty()) answers.pop_front();
        if (a.result != cmCancel && data && !a.data.empty()) {
            dialog->setData(a.data.data());
            dialog->getData(data);
        }
        TObject::destroy(dialog);
        return a.result;
    }
};
