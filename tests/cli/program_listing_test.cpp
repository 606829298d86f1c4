// A known program file listed as the program table shows it and as CSV, against fixtures of both;
// and the differences that check finds between a file and the unit.
#include <gtest/gtest.h>

#include "cli/program_listing.h"
#include "cli/table_diff.h"
#include "programs/program_file.h"
#include "tests/support/test_files.h"

namespace {

const std::string fixtures = ZEVLON7_CLI_FIXTURES;

ProgramTable loaded(const std::string& path) {
    ProgramTable table;
    setDefaults(table);
    EXPECT_EQ(readProgramFile(path, table), ProgramFileRead::loaded) << path;
    return table;
}

}  // namespace

// The file has the shapes the table shows differently: every day and an unknown one, a
// hand-written hour of one digit, a pulse mark on a program whose moments differ, repeat types
// that hide the count, a byte that is not ASCII, a comma and a quote in time texts, and a
// pulse mark on a program that is not used.
TEST(ProgramListing, RowsAreTheTablesRowsFromTheNumberOn) {
    EXPECT_EQ(listingRows(loaded(fixtures + "/listing.dat")), readFile(fixtures + "/listing.rows"));
}

TEST(ProgramListing, CsvHasAHeaderAndTheRowsTextsColumnByColumn) {
    EXPECT_EQ(listingCsv(loaded(fixtures + "/listing.dat")), readFile(fixtures + "/listing.csv"));
}

TEST(TableDiff, NamesEachFieldThatDiffersOnTheWire) {
    ProgramTable file = loaded(fixtures + "/listing.dat");
    EXPECT_TRUE(tableDifferences(file, file).empty());

    ProgramTable unit = file;
    // What the unit sends back is formatted again: a file's "7" and the unit's "07" are the same.
    for (SwitchProgram& p : unit) formatTexts(p);
    EXPECT_TRUE(tableDifferences(file, unit).empty());

    unit[1].onMinute.number = 20;
    unit[8].relays.number = 7;
    unit[8].repeatCount.number = 6;
    unit[49].pulseSeconds.number = 200;
    file[49].pulseSeconds.number = 500;  // 244 on the wire
    file[3].onHour.number = 256 + 7;     // 7 on the wire, as the unit holds it
    EXPECT_EQ(tableDifferences(file, unit),
              (std::vector<std::string>{
                  "2. program: bekapcsolás perc: file 15, mikrogép 20",
                  "9. program: relé: file Relé 23, mikrogép Relé123; ismétlés száma: file 2-szer, mikrogép 7-szer",
                  "50. program (nem használt): idözítés: file 244mp, mikrogép 200mp",
              }));
}
