/*
 * Checks how one program becomes a line of the table dialog. Programs are built either from texts,
 * as a file gives them, or from numbers, as the unit does; programRowPieces turns them into pieces
 * of text with their columns, and paintRow lays these into a line. Most cases compare the painted
 * line, and the last test compares the pieces themselves with their order.
 */
#include "programs/program_row.h"

#include <gtest/gtest.h>

namespace {

// The members stand in file order, which program() relies on when it hands them out.
struct Fields {
    const char *onHour, *onMinute, *offHour, *offMinute, *onDay, *offDay, *relays, *repeatType, *repeatCount,
        *pulseSeconds;
    char mark;
};

// A program as a file or the unit leaves it: the texts given, numbers parsed from them.
SwitchProgram program(const Fields& f) {
    SwitchProgram p;
    const char* texts[] = {f.onHour, f.onMinute, f.offHour,    f.offMinute,   f.onDay,
                           f.offDay, f.relays,   f.repeatType, f.repeatCount, f.pulseSeconds};
    int i = 0;
    // forEachValueField visits the fields in the order of the array above. Changing one order
    // without the other would put texts into the wrong fields.
    forEachValueField(p, [&](auto& field) { field.setText(texts[i++]); });
    parseTexts(p);
    p.pulseMark = f.mark;
    return p;
}

// Numbers that do not fit their texts, as a read from the unit leaves them.
SwitchProgram fromUnit() {
    SwitchProgram p;
    // Values that do not fit two characters are shown as stars: 200, 100, -1 and 255 give **,
    // while 99 still appears as 99.
    p.onHour.number = 200, p.onMinute.number = 100, p.offHour.number = -1, p.offMinute.number = 99;
    p.onDay.number = 9, p.offDay.number = 200, p.relays.number = 200, p.repeatType.number = 4;
    p.repeatCount.number = 7, p.pulseSeconds.number = 255;
    formatTexts(p);
    applyPulseRule(p);
    // Set last, so the mark is 'i' whatever the calls before it left there, and the row shows its
    // pulse column.
    p.pulseMark = 'i';
    return p;
}

// The index counts from 0 and the row from 1, so 49 is painted as 50. Relays are bits: 5 gives "1
// 3" and 2 gives " 2 ". The count is shown one higher, 2 as 3-szor, and hidden for the types 0 and
// 3. In the code page case the literal is split after \x81, since the 5 would otherwise be read as
// part of the escape.
TEST(ProgramRow, PaintedRowsOfProgramsInEveryState) {
    const struct {
        const char* what;
        SwitchProgram p;
        int index;
        const char* row;
    } cases[] = {
        //                                                       1         2         3         4         5         6         7
        //                                             01234567890123456789012345678901234567890123456789012345678901234567890123456789
        {"defaults", program({"12", "00", "12", "00", "0", "0", "0", "0", "0", "01", 'n'}), 0,
         "         1.  Nem használt                                                       "},
        {"no relay, other fields set", program({"08", "30", "08", "30", "2", "2", "0", "1", "3", "05", 'i'}), 9,
         "        10.  Nem használt                                                       "},
        {"daily shows its count", program({"08", "30", "09", "05", "0", "2", "5", "1", "2", "01", 'n'}), 6,
         "         7.  Hétfö     08:30   Szerda    09:05   ----   Relé1 3   Napi 3-szor   "},
        {"pulse, none hides the count", program({"12", "00", "12", "00", "7", "7", "7", "0", "6", "05", 'i'}), 49,
         "        50.  Mindig    12:00   Mindig    12:00   05mp   Relé123   Nincs         "},
        {"hand-edited texts, weekly", program({"7", "5", "23", "59", "6", "3", "2", "2", "4", "01", 'x'}), 10,
         "        11.  Vasárnap  7 :5    Csütörtök 23:59   ----   Relé 2    Heti 5-ször   "},
        {"always hides the count", program({"23", "00", "00", "00", "1", "4", "4", "3", "1", "01", 'n'}), 11,
         "        12.  Kedd      23:00   Péntek    00:00   ----   Relé  3   Mindig        "},
        {"bytes of the code page",
         program({"\x81"
                  "5",
                  "x", "08", "\xE1", "0", "0", "1", "0", "0", "\x9B", 'i'}),
         1, "         2.  Hétfö     ü5:x    Hétfö     08:ß    ¢ mp   Relé1     Nincs         "},
        {"values without a name", fromUnit(), 48,
         "        49.  ????????? **:**   ????????? **:99   **mp   ???????   ???? ??????   "},
    };
    for (const auto& c : cases) EXPECT_EQ(paintRow(programRowPieces(c.p, c.index)), c.row) << c.what;
}

// A text that is no number counts as 0 and gets the first name, so the day "-" becomes Hétfö and
// the type "-" Nincs. A number past the end of its table gives question marks as wide as the
// name's column.
TEST(ProgramRow, NamesOutsideTheTablesStayInTheirColumns) {
    const struct {
        Fields f;
        const char* row;
    } cases[] = {
        {{"01", "02", "03", "04", "8", "-", "8", "9", "7", "01", 'n'},
         "        20.  ????????? 01:02   Hétfö     03:04   ----   ???????   ???? ??????   "},
        {{"01", "02", "03", "04", "7", "0", "1", "-", "x", "01", 'n'},
         "        20.  Mindig    01:02   Hétfö     03:04   ----   Relé1     Nincs         "},
    };
    for (const auto& c : cases) EXPECT_EQ(paintRow(programRowPieces(program(c.f), 19)), c.row);
}

TEST(ProgramRow, PiecesComeInInsertionOrderWithTheTypeLast) {
    // Equal on and off moments with the mark 'i' make this a pulse program, so the pulse length
    // and "mp" appear among the pieces.
    SwitchProgram pulse = program({"07", "30", "07", "30", "0", "0", "1", "2", "0", "05", 'i'});
    const std::vector<RowPiece> expected = {
        {7, 11, "  1."},        {12, 23, " Hétfö    "}, {23, 25, "07"},       {25, 26, ":"},      {26, 29, "30"},
        {30, 41, " Hétfö    "}, {41, 43, "07"},         {43, 44, ":"},        {44, 47, "30"},     {48, 49, " "},
        {49, 51, "05"},         {51, 54, "mp"},         {55, 64, " Relé1  "}, {71, 77, "1-szer"}, {65, 71, " Heti"},
    };
    EXPECT_EQ(programRowPieces(pulse, 0), expected);
    // Without a relay a single piece from column 12 to 77 takes the place of all the others after
    // the number.
    EXPECT_EQ(programRowPieces(program({"07", "30", "07", "30", "0", "0", "0", "2", "0", "05", 'i'}), 0),
              (std::vector<RowPiece>{{7, 11, "  1."}, {12, 77, " Nem használt"}}));
}

}  // namespace
