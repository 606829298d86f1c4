/*
 * Runs editProgram against a scripted host and checks what reaches the program table. Each script
 * step names the dialog expected next, the command that closes it and, where needed, an edit of
 * its data block. The host keeps each block as it was shown, before the edit, along with the
 * messages and their order. The tests follow an entry from stored texts to block and back, through
 * refused times, and on to the second dialog that opens when a program with a relay switches on
 * and off at the same moment.
 */
#include "programs/dialogs/program_editor.h"

#include <gtest/gtest.h>

#include "tests/programs/dialogs/program_steps.h"
#include "tests/programs/program_fields.h"

namespace {

const uint16_t errorBox = messageError;

// Valid only for a step that showed the editor, as the pulse dialog's block has another layout.
// The reference points into the host, which the next run() replaces.
const EditorData& editorBlock(const ShownDialog& shown) {
    return *reinterpret_cast<const EditorData*>(shown.block.data());
}

// Runs a before b on the same block, so b wins where they overlap. The functions are captured by
// value and outlive this call inside the script.
std::function<void(void*)> both(std::function<void(void*)> a, std::function<void(void*)> b) {
    return [=](void* block) { a(block), b(block); };
}

// Leaves the four times alone, so it combines with typeTimes through both. The relays come last
// here, but before the repeat type and count in the texts of a program.
std::function<void(void*)> choose(uint16_t onDay, uint16_t offDay, uint16_t type, uint16_t count, uint16_t relays) {
    return [=](void* block) {
        auto* d = static_cast<EditorData*>(block);
        d->onDay = onDay, d->offDay = offDay, d->repeatType = type, d->repeatCount = count, d->relays = relays;
    };
}

class ProgramEditor : public testing::Test {
protected:
    // Looked up afresh on each call, so it follows currentProgram and still holds after a test
    // assigns a new table.
    SwitchProgram& program() { return table.programs[size_t(dialogs.currentProgram)]; }

    // Each call gets a new host, but table and dialogs carry over, so a second run starts from
    // what the first one stored. The finished() check fails the test if a scripted dialog never
    // opened.
    void run(std::vector<Step> script) {
        host = std::make_unique<ScriptedHost>(std::move(script), programBlockSize);
        editProgram(table, dialogs, *host);
        EXPECT_TRUE(host->finished());
    }

    EditedTable table;

    ProgramDialogData dialogs;
    std::unique_ptr<ScriptedHost> host;
};

TEST_F(ProgramEditor, PresetsTheBlockFromTheProgramTexts) {
    dialogs.currentProgram = 12;
    // In field order: on time, off time, the two days, relays, repeat type, repeat count, pulse
    // length. The x shows that the preset copies a time text as it stands, without parsing it.
    const char* in[] = {"7", "5", "23", "x", "6", "3", "5", "2", "4", "09"};
    int i = 0;
    forEachValueField(program(), [&](auto& f) { f.setText(in[i++]); });
    // Leftovers from an earlier edit, which the preset must overwrite in full.
    dialogs.editorData = {"99", "99", "99", "99", 1, 1, 1, 1, 1};
    run({{editorTitle, cmCancel}});
    const EditorData& shown = editorBlock(host->dialogs[0]);
    EXPECT_EQ(std::string(shown.onHour), "7");
    EXPECT_EQ(std::string(shown.onMinute), "5");
    EXPECT_EQ(std::string(shown.offHour), "23");
    EXPECT_EQ(std::string(shown.offMinute), "x");
    EXPECT_EQ(std::vector<int>({shown.onDay, shown.offDay, shown.repeatType, shown.repeatCount, shown.relays}),
              std::vector<int>({6, 3, 2, 4, 5}));
}

TEST_F(ProgramEditor, CancelStoresNothing) {
    // A copy, not a reference, so it keeps the texts from before the run.
    SwitchProgram before = program();
    run({{editorTitle, cmCancel, both(typeTimes("1", "2", "3", "4"), choose(1, 2, 3, 4, 7))}});
    EXPECT_EQ(texts(program()), texts(before));
    EXPECT_EQ(program().pulseMark, 'n');
    EXPECT_FALSE(table.programsModified);
    EXPECT_TRUE(host->messages.empty());
}

TEST_F(ProgramEditor, StoresBothFormsOfTheAcceptedEntries) {
    // Entries are read as leading numbers: blanks and a sign are accepted, reading stops at the
    // first other character, and no digits means 0. So 3x gives 03, while a5 and an empty entry
    // give 00.
    const struct {
        const char *onHour, *onMinute, *offHour, *offMinute;
        std::vector<std::string> times;
    } cases[] = {
        {"7", "", "23", "59", {"07", "00", "23", "59"}},
        {"a5", "3x", " 9", "+8", {"00", "03", "09", "08"}},
        {"0", "00", "-0", "05", {"00", "00", "00", "05"}},
    };
    for (const auto& c : cases) {
        table = EditedTable();
        dialogs = ProgramDialogData();
        // The on and off days differ, 1 and 2, so no case can count as a pulse and the script
        // needs no second dialog.
        run({{editorTitle, cmOK,
              both(typeTimes(c.onHour, c.onMinute, c.offHour, c.offMinute), choose(1, 2, 3, 6, 5))}});
        std::vector<std::string> expected = c.times;
        // Relays 5 stand before type 3 and count 6, unlike in choose. The closing 01 is the
        // default pulse length, left untouched.
        expected.insert(expected.end(), {"1", "2", "5", "3", "6", "01"});
        EXPECT_EQ(texts(program()), expected) << c.onHour;
        std::vector<int> expectedNumbers;
        for (size_t i = 0; i < 4; ++i) expectedNumbers.push_back(std::stoi(c.times[i]));
        expectedNumbers.insert(expectedNumbers.end(), {1, 2, 5, 3, 6, 1});
        EXPECT_EQ(numbers(program()), expectedNumbers) << c.onHour;
        EXPECT_EQ(program().pulseMark, 'n');
        EXPECT_TRUE(table.programsModified);
        EXPECT_TRUE(host->messages.empty());
    }
}

// OK counts as a change even when nothing was typed: 7 is stored as 07 and 5 as 05, and the table
// is marked as modified.
TEST_F(ProgramEditor, OkWithoutChangesReformatsAndMarksModified) {
    program().onHour.setText("7");
    program().offMinute.setText("5");
    run({{editorTitle, cmOK}});
    EXPECT_EQ(texts(program()), (std::vector<std::string>{"07", "00", "12", "05", "0", "0", "0", "0", "0", "01"}));
    EXPECT_TRUE(table.programsModified);
}

TEST_F(ProgramEditor, EachRefusedTimeShowsItsMessageAndReopensAsTyped) {
    // The last case has four bad times, yet only the on hour is reported. The leading \003 is
    // Turbo Vision's code for a centred line.
    const struct {
        const char *onHour, *onMinute, *offHour, *offMinute;
        const char* message;
    } cases[] = {
        {"24", "00", "12", "00", "\003Bekapcsolási óra 0-23 !"},
        {"12", "-1", "12", "00", "\003Bekapcsolási perc 0-59 !"},
        {"12", "00", "99", "00", "\003Kikapcsolási óra 0-23 !"},
        {"12", "00", "12", "60", "\003Kikapcsolási perc 0-59 !"},
        {"-5", "60", "24", "60", "\003Bekapcsolási óra 0-23 !"},
    };
    for (const auto& c : cases) {
        table = EditedTable();
        dialogs = ProgramDialogData();
        // The second step is needed because a refusal opens the editor again; cancelling it ends
        // the run with nothing stored.
        run({{editorTitle, cmOK, both(typeTimes(c.onHour, c.onMinute, c.offHour, c.offMinute), choose(3, 4, 1, 2, 6))},
             {editorTitle, cmCancel}});
        EXPECT_EQ(host->messages, std::vector<ShownMessage>({{c.message, errorBox}})) << c.message;
        // The second dialog's block, as shown on reopening: it must hold the entries as typed, the
        // refused one included, not the stored program.
        const EditorData& again = editorBlock(host->dialogs[1]);
        EXPECT_EQ(std::string(again.onHour), c.onHour);
        EXPECT_EQ(std::string(again.onMinute), c.onMinute);
        EXPECT_EQ(std::string(again.offHour), c.offHour);
        EXPECT_EQ(std::string(again.offMinute), c.offMinute);
        EXPECT_EQ(again.onDay, 3);
        EXPECT_EQ(again.relays, 6);
        EXPECT_FALSE(table.programsModified);
        EXPECT_EQ(texts(program()), texts(EditedTable().programs[0]));
    }
}

TEST_F(ProgramEditor, ReportsOneFailureAtATimeInOrder) {
    // The first entry has two faults, minute 75 and off hour 30. Only the minute is reported; the
    // hour gets its message once the minute is corrected.
    run({{editorTitle, cmOK, typeTimes("10", "75", "30", "00")},
         {editorTitle, cmOK, typeTimes("10", "15", "30", "00")},
         {editorTitle, cmOK, typeTimes("10", "15", "20", "00")}});
    EXPECT_EQ(host->log, (std::vector<std::string>{"dialog " + editorTitle, "message \003Bekapcsolási perc 0-59 !",
                                                   "dialog " + editorTitle, "message \003Kikapcsolási óra 0-23 !",
                                                   "dialog " + editorTitle}));
    EXPECT_EQ(texts(program())[0], "10");
    EXPECT_EQ(texts(program())[2], "20");
}

TEST_F(ProgramEditor, APulseProgramAsksForItsLengthUntilItIsInRange) {
    bool modifiedAtPulseDialog = false;
    // Runs while the pulse dialog is open, so it sees that the program is stored and marked before
    // the length is asked for.
    auto observe = [&](void* block) {
        modifiedAtPulseDialog = table.programsModified && program().pulseMark == 'i';
        typePulse("0")(block);
    };
    // 8 and 08 are the same hour once read as numbers, so with equal days and a relay chosen this
    // is a pulse.
    run({{editorTitle, cmOK, both(typeTimes("8", "30", "08", "30"), choose(2, 2, 0, 0, 1))},
         {pulseTitle, cmOK, observe},
         {pulseTitle, cmOK, typePulse("60")},
         {pulseTitle, cmOK, typePulse("5")}});
    EXPECT_TRUE(modifiedAtPulseDialog);
    ASSERT_EQ(host->dialogs.size(), 4u);
    // The first preset is the stored length. After a refusal the dialog shows the refused entry
    // instead, first 0 and then 60.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(host->dialogs[1].block.data())), "01");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(host->dialogs[2].block.data())), "0");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(host->dialogs[3].block.data())), "60");
    const ShownMessage pulseMessage{"\003Idözítés értéke csak 1-59mp lehet !", errorBox};
    EXPECT_EQ(host->messages, std::vector<ShownMessage>({pulseMessage, pulseMessage}));
    EXPECT_EQ(program().pulseSeconds.view(), "05");
    EXPECT_EQ(program().pulseSeconds.number, 5);
    EXPECT_EQ(program().pulseMark, 'i');
}

TEST_F(ProgramEditor, CancellingThePulseDialogKeepsTheStoredProgramAndTheOldLength) {
    // Text and number are set separately, so that both can be checked after the cancel. The 30
    // typed into the cancelled dialog must reach neither.
    program().pulseSeconds.setText("17");
    program().pulseSeconds.number = 17;
    run({{editorTitle, cmOK, both(typeTimes("23", "59", "23", "59"), choose(7, 7, 1, 0, 6))},
         {pulseTitle, cmCancel, typePulse("30")}});
    EXPECT_EQ(texts(program()), (std::vector<std::string>{"23", "59", "23", "59", "7", "7", "6", "1", "0", "17"}));
    EXPECT_EQ(program().pulseSeconds.number, 17);
    EXPECT_EQ(program().pulseMark, 'i');
    EXPECT_TRUE(table.programsModified);
}

TEST_F(ProgramEditor, NoRelayOrDifferentMomentsIsNeverAPulseProgram) {
    // Each edit breaks one condition of a pulse: no relay, another minute, another hour, another
    // day.
    const std::function<void(void*)> edits[] = {
        both(typeTimes("8", "30", "8", "30"), choose(2, 2, 0, 0, 0)),
        both(typeTimes("8", "30", "8", "31"), choose(2, 2, 0, 0, 1)),
        both(typeTimes("8", "30", "9", "30"), choose(2, 2, 0, 0, 1)),
        both(typeTimes("8", "30", "8", "30"), choose(2, 3, 0, 0, 1)),
    };
    for (const auto& edit : edits) {
        table = EditedTable();
        dialogs = ProgramDialogData();
        // Set after the table is replaced, or it would be lost. Starting from 'i' proves that the
        // edit writes 'n' and does not just leave the default, while the length 42 stays.
        program().pulseMark = 'i';
        program().pulseSeconds.setText("42");
        run({{editorTitle, cmOK, edit}});
        EXPECT_EQ(program().pulseMark, 'n');
        EXPECT_EQ(program().pulseSeconds.view(), "42");
    }
}

TEST_F(ProgramEditor, ALengthKeptWhileOrdinaryIsThePresetWhenItIsAPulseAgain) {
    run({{editorTitle, cmOK, both(typeTimes("6", "0", "6", "0"), choose(0, 0, 0, 0, 4))},
         {pulseTitle, cmOK, typePulse("33")}});
    // Only the times are typed; relay 4 and the days come from the program stored by the first
    // run. The off hour 7 makes it ordinary, but its length of 33 is kept.
    run({{editorTitle, cmOK, typeTimes("6", "0", "7", "0")}});
    EXPECT_EQ(program().pulseMark, 'n');
    EXPECT_EQ(program().pulseSeconds.view(), "33");
    // Equal moments again make it a pulse, and the mark is set although the length dialog is
    // cancelled.
    run({{editorTitle, cmOK, typeTimes("7", "0", "7", "0")}, {pulseTitle, cmCancel}});
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(host->dialogs[1].block.data())), "33");
    EXPECT_EQ(program().pulseMark, 'i');
}

}  // namespace
