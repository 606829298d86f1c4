#pragma once
// What the program table and the editor keep for the whole run between their dialogs: the data
// blocks, the page the table shows and the program being edited.
#include <cstddef>
#include <cstdint>

// The editor dialog's data block: its controls' data back to back in insertion order.
struct EditorData {
    char onHour[3];
    char onMinute[3];
    char offHour[3];
    char offMinute[3];
    uint16_t onDay;
    uint16_t offDay;
    uint16_t repeatType;
    uint16_t repeatCount;
    uint16_t relays;
};
static_assert(sizeof(EditorData) == 22);
static_assert(offsetof(EditorData, onDay) == 12 && offsetof(EditorData, relays) == 20);

// The pulse dialog's data block: the pulse length as text.
struct PulseData {
    char seconds[3];
};
static_assert(sizeof(PulseData) == 3);

struct ProgramDialogData {
    int16_t pageStart = 0;
    uint16_t tableSelection = 0;  // selected row of the page, 0 to 9
    int16_t currentProgram = 0;   // index of the program being edited
    EditorData editorData = {};
    PulseData pulseData = {};
};
// The table dialog's data block: the radio column's word.
static_assert(sizeof(ProgramDialogData::tableSelection) == 2);
