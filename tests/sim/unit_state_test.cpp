/*
 * Saves a UnitState to a file and loads it back, then tries the cases where that cannot work. A
 * missing file counts as success and yields a default state, while a damaged one is refused and
 * leaves the programs at their defaults. The damaged files are made by altering the text of a real
 * save, so each differs from a good file in one respect.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>

#include "sim/unit_state.h"
#include "tests/support/test_files.h"

TEST(UnitState, WhatIsSavedLoadsBack) {
    TempDir dir;
    std::string file = (dir.path() / "unit.state").string();
    UnitState state;
    // The product wraps at a byte, so i = 37 gives 259 - 256 = 3. Neighbouring bytes differ, and a
    // shifted or swapped table would show.
    for (int i = 0; i < tableBytes; ++i) state.programs[size_t(i)] = uint8_t(i * 7);
    state.clock = {12, 31, 6, 23, 59};
    ASSERT_TRUE(saveUnitState(file, state));
    // No file with the .new suffix may remain after a successful save.
    EXPECT_FALSE(std::filesystem::exists(file + ".new"));

    UnitState loaded;
    ASSERT_TRUE(loadUnitState(file, loaded));
    EXPECT_EQ(loaded.programs, state.programs);
    EXPECT_EQ(loaded.clock, state.clock);
}

TEST(UnitState, AMissingFileIsAFreshUnit) {
    UnitState loaded;
    // Set beforehand so that the test shows the load resets the table, not merely that it leaves
    // it alone.
    loaded.programs[3] = 9;
    EXPECT_TRUE(loadUnitState("/nonexistent/unit.state", loaded));
    EXPECT_EQ(loaded.programs, UnitState{}.programs);
}

TEST(UnitState, ADamagedFileIsReportedAndNotHalfTaken) {
    TempDir dir;
    std::string file = (dir.path() / "unit.state").string();
    UnitState state;
    // Every program byte is 5, so the text is sure to hold a "05" to spoil below.
    state.programs.fill(5);
    ASSERT_TRUE(saveUnitState(file, state));
    std::string text;
    {
        std::ifstream in(file);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::string notHex = text;
    notHex.replace(notHex.find("05"), 2, "5G");
    const std::vector<std::string> damaged = {
        text.substr(0, text.size() / 2),                                 // cut short
        notHex,                                                          // not hex
        "clock 01 01 00 00 00 00\n" + text.substr(text.find('\n') + 1),  // a byte too many
        text + "program 00 00 00 00 00 00 00 00 00 00\n",                // a program too many
    };
    for (const std::string& d : damaged) {
        // The temporary stream closes at the end of this statement, so the text is on file before
        // the load reads it.
        std::ofstream(file) << d;
        UnitState loaded;
        EXPECT_FALSE(loadUnitState(file, loaded));
        EXPECT_EQ(loaded.programs, UnitState{}.programs);
    }
}

TEST(UnitState, ASaveWhereNoFileCanBeMadeFails) {
    EXPECT_FALSE(saveUnitState("/nonexistent/folder/unit.state", UnitState{}));
}
