/*
 * Edits one program through a round trip: its text fields are copied into the editor's data block,
 * the dialog changes the block, and the checked block is written back. The program stays untouched
 * until the times pass. The blocks live in ProgramDialogData, so a rejected entry is still there
 * when the dialog opens again. Pulse programs then go through a second loop of the same kind for
 * their length.
 */
#include "programs/dialogs/program_editor.h"

#include <cstring>
#include <optional>

#include "ui/tv.h"

namespace {

// An entry of a data block, which the dialog leaves terminated but which is read with a bound.
template <size_t N>
int16_t entryValue(const char (&entry)[N]) {
    return decimalParse(std::string_view(entry, strnlen(entry, N)));
}

// Field and entry must have the same size, since all N bytes are copied. The last byte is then
// forced to 0, so a 3-byte entry holds at most two characters whatever the field contained.
template <size_t N, int M>
void copyText(char (&entry)[N], const ValueField<M>& field) {
    static_assert(N == M);
    std::memcpy(entry, field.text, N);
    entry[N - 1] = '\0';
}

void presetEditor(EditorData& data, const SwitchProgram& p) {
    copyText(data.onHour, p.onHour);
    copyText(data.onMinute, p.onMinute);
    copyText(data.offHour, p.offHour);
    copyText(data.offMinute, p.offMinute);
    // The stored number is used directly as the control's word: an item index for the radio
    // columns, a bit mask for the relays.
    data.onDay = uint16_t(decimalParse(p.onDay.view()));
    data.offDay = uint16_t(decimalParse(p.offDay.view()));
    data.repeatType = uint16_t(decimalParse(p.repeatType.view()));
    data.repeatCount = uint16_t(decimalParse(p.repeatCount.view()));
    data.relays = uint16_t(decimalParse(p.relays.view()));
}

// The message of the first time entry that is out of range, checked in the order of the dialog.
std::optional<std::string_view> timeEntryError(const EditorData& data) {
    const struct {
        int16_t value, max;
        std::string_view message;
    } checks[] = {
        {entryValue(data.onHour), 23, "\003Bekapcsolási óra 0-23 !"},
        {entryValue(data.onMinute), 59, "\003Bekapcsolási perc 0-59 !"},
        {entryValue(data.offHour), 23, "\003Kikapcsolási óra 0-23 !"},
        {entryValue(data.offMinute), 59, "\003Kikapcsolási perc 0-59 !"},
    };
    // Only the first failure is returned. With hour 24 and minute 75 the hour message comes first,
    // and the minute is reported after the next OK.
    for (const auto& c : checks)
        if (c.value < 0 || c.value > c.max) return c.message;
    return std::nullopt;
}

// Expects times that timeEntryError has accepted. They are written from their parsed numbers, not
// copied as typed.
void store(SwitchProgram& p, const EditorData& data) {
    formatTwoDigit(p.onHour, entryValue(data.onHour));
    formatTwoDigit(p.onMinute, entryValue(data.onMinute));
    formatTwoDigit(p.offHour, entryValue(data.offHour));
    formatTwoDigit(p.offMinute, entryValue(data.offMinute));
    formatDecimal(p.onDay, int16_t(data.onDay));
    formatDecimal(p.offDay, int16_t(data.offDay));
    formatDecimal(p.relays, int16_t(data.relays));
    formatDecimal(p.repeatType, int16_t(data.repeatType));
    formatDecimal(p.repeatCount, int16_t(data.repeatCount));
}

}  // namespace

void editProgram(EditedTable& table, ProgramDialogData& dialogs, DialogHost& host) {
    SwitchProgram& p = table.programs[size_t(dialogs.currentProgram)];
    // Filled once, before the loop: doing it inside would discard what the user typed after each
    // error message.
    presetEditor(dialogs.editorData, p);
    for (;;) {
        if (host.executeDialog(programEditorDialog(dialogs), &dialogs.editorData) != cmOK) return;
        std::optional<std::string_view> error = timeEntryError(dialogs.editorData);
        if (!error) break;
        host.report(messageError, *error);
    }
    table.programsModified = true;
    store(p, dialogs.editorData);
    // Runs after store and before the test of pulseMark, which has to see the mark for the new
    // values.
    applyPulseRule(p);
    if (p.pulseMark != 'i') return;

    copyText(dialogs.pulseData.seconds, p.pulseSeconds);
    for (;;) {
        // Cancelling here ends only the pulse step: the program stored above stays, and so does
        // the modified mark.
        if (host.executeDialog(pulseDialog(dialogs), &dialogs.pulseData) != cmOK) return;
        int16_t seconds = entryValue(dialogs.pulseData.seconds);
        if (seconds >= 1 && seconds <= 59) {
            formatTwoDigit(p.pulseSeconds, seconds);
            return;
        }
        host.report(messageError, "\003Idözítés értéke csak 1-59mp lehet !");
    }
}
