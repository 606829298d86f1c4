#pragma once
// Scripts for the program dialogs: their titles, the size of each one's data block, and block edits
// as a user would leave them.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include "programs/dialogs/program_dialog_data.h"
#include "programs/edited_table.h"
#include "tests/support/scripted_host.h"

inline const std::string editorTitle = "Aktuális program beállítás";
inline const std::string pulseTitle = "Idözítés beállítás";
inline const std::string tableTitle = "Programtáblázat";

inline size_t programBlockSize(const std::string& title) {
    if (title == editorTitle) return sizeof(EditorData);
    if (title == pulseTitle) return sizeof(PulseData);
    return sizeof(uint16_t);
}

// An input line's data as the view leaves it: at most two characters and a terminating zero.
inline void setEntry(char (&entry)[3], std::string_view text) {
    std::memset(entry, 0, sizeof entry);
    std::memcpy(entry, text.data(), std::min(text.size(), sizeof entry - 1));
}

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
