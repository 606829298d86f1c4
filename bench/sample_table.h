#pragma once
// The table the benchmarks send: every program different, so no byte of a block repeats its row.
#include "programs/switch_program.h"

inline ProgramTable sampleTable() {
    ProgramTable table;
    setDefaults(table);
    for (int i = 0; i < programCount; ++i) {
        table[size_t(i)].relays.number = int16_t(i % 8);
        table[size_t(i)].onMinute.number = int16_t(i);
        formatTexts(table[size_t(i)]);
    }
    return table;
}
