// The ranges a value must lie in to reach the unit: the edges of each field, and the pulse length
// that a fresh unit's zeros may hold.
#include "programs/program_check.h"

#include <gtest/gtest.h>

namespace {

SwitchProgram program(int relays, int onDay, int onHour, int onMinute, int offDay, int offHour, int offMinute,
                      int pulse, char mark = 'n') {
    SwitchProgram p;
    p.relays.number = int16_t(relays);
    p.onDay.number = int16_t(onDay);
    p.onHour.number = int16_t(onHour);
    p.onMinute.number = int16_t(onMinute);
    p.offDay.number = int16_t(offDay);
    p.offHour.number = int16_t(offHour);
    p.offMinute.number = int16_t(offMinute);
    p.pulseSeconds.number = int16_t(pulse);
    p.pulseMark = mark;
    return p;
}

}  // namespace

TEST(ProgramCheck, EachFieldHasItsRangeAndNoMore) {
    const SwitchProgram ordinary = program(1, 7, 6, 30, 7, 8, 0, 1);
    // In file order: the lowest and highest value in range, and the first ones past them.
    const struct {
        int item, low, high;
    } ranges[] = {{0, 0, 23}, {1, 0, 59}, {2, 0, 23}, {3, 0, 59}, {4, 0, 7},
                  {5, 0, 7},  {6, 0, 7},  {7, 0, 3},  {8, 0, 6},  {9, 1, 59}};
    for (const auto& r : ranges) {
        SCOPED_TRACE(itemNames[size_t(r.item)]);
        EXPECT_TRUE(valueInRange(ordinary, r.item, r.low));
        EXPECT_TRUE(valueInRange(ordinary, r.item, r.high));
        EXPECT_FALSE(valueInRange(ordinary, r.item, r.high + 1));
        EXPECT_FALSE(valueInRange(ordinary, r.item, -1));
        EXPECT_FALSE(valueInRange(ordinary, r.item, 255));
    }
}

// A fresh unit holds zeros: a pulse length of 0 is no fault where the relays are not pulsed.
TEST(ProgramCheck, APulseOfZeroOnlyOnAProgramThatIsNoPulseProgram) {
    EXPECT_TRUE(valueInRange(program(0, 0, 0, 0, 0, 0, 0, 0), 9, 0));         // unused, all zeros
    EXPECT_TRUE(valueInRange(program(1, 7, 6, 30, 7, 8, 0, 0), 9, 0));        // on and off apart
    EXPECT_FALSE(valueInRange(program(4, 0, 7, 0, 0, 7, 0, 0), 9, 0));        // the pulse rule holds
    EXPECT_FALSE(valueInRange(program(1, 7, 6, 30, 7, 8, 0, 0, 'i'), 9, 0));  // marked as one
    EXPECT_FALSE(firstItemOutOfRange(program(0, 0, 0, 0, 0, 0, 0, 0)));
    EXPECT_EQ(firstItemOutOfRange(program(4, 0, 7, 0, 0, 7, 0, 0)), 9);
    EXPECT_EQ(firstItemOutOfRange(program(1, 7, 6, 30, 7, 8, 0, 1, 'x')), 10);
}

TEST(ProgramCheck, TheFirstValueOutOfRangeIsNamedWithItsProgram) {
    ProgramTable table;
    setDefaults(table);
    EXPECT_EQ(tableOutOfRangeText(table), "");
    table[6].offMinute.number = 60;
    table[9].relays.number = 8;
    EXPECT_EQ(tableOutOfRangeText(table), "7. program: kikapcsolás perc 60, csak 0-59 lehet");
    table[6].offMinute.number = 0;
    EXPECT_EQ(tableOutOfRangeText(table), "10. program: relé 8, csak 0-7 lehet");
    table[9].relays.number = 1;
    table[9].pulseMark = 'z';
    EXPECT_EQ(tableOutOfRangeText(table), "10. program: idözítés jele z, csak i vagy n lehet");
}
