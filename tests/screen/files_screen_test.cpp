// Saving and loading program files as a user does it, with the bytes on disk checked.
#include <gtest/gtest.h>

#include "tests/screen/program_screen.h"

namespace {
const std::string defaultLine = "12 00 12 00 0 0 0 0 0 01 n\r\n";

std::string defaultFile() {
    std::string s = "KavrenostTarvesz\r\n";
    for (int i = 0; i < 50; ++i) s += defaultLine;
    return s;
}

// Types a name into the file dialog titled `title` and takes it with Enter.
void typeFileName(Program& p, const std::string& title, const std::string& name) {
    ASSERT_TRUE(p.shows(title)) << p.screen.dump();
    p.screen.literal(name);
    p.screen.keys("Enter");
}

void typeFileNameAndWait(Program& p, const std::string& title, const std::string& name) {
    typeFileName(p, title, name);
    ASSERT_TRUE(p.gone(title)) << p.screen.dump();
}
}  // namespace

TEST(FilesScreen, F2WritesTheDefaultTableByteForByteUnderATypedName) {
    Program p("save");
    ASSERT_TRUE(p.started()) << p.screen.dump();
    p.screen.keys("F2");
    typeFileNameAndWait(p, "File mentés", "mine");  // no extension: .dat is added
    EXPECT_EQ(readFile(p.dir + "/mine.dat"), defaultFile());
    EXPECT_EQ(defaultFile().size(), 1418u);
    p.screen.keys("F10");
    EXPECT_EQ(p.screen.waitExit(), 0);
}

TEST(FilesScreen, F3LoadsAFileAndOpensTheTable) {
    Program p("load");
    std::string file = programFileWith("07 30 07 30 0 0 1 1 0 05 i");  // LF only
    std::ofstream(p.dir + "/set.dat") << file;
    ASSERT_TRUE(p.started()) << p.screen.dump();
    p.screen.keys("F3");
    typeFileNameAndWait(p, "File betöltés", "set.dat");
    ASSERT_TRUE(p.shows("Programtáblázat")) << p.screen.dump();
    EXPECT_EQ(p.screen.lastScreen[7],
              "║  (•)   1.  Hétfö     07:30   Hétfö     07:30   05mp   Relé1     Napi 1-szer  ║");
    EXPECT_TRUE(hasRow(p.screen.lastScreen, 8, "Nem használt"));
    // Loading clears the modified flag: quitting asks nothing.
    // Esc acts before F10 comes: an Esc followed at once by a key's sequence is that key with Alt.
    p.screen.keys("Escape");
    ASSERT_TRUE(p.gone("Programtáblázat")) << p.screen.dump();
    p.screen.keys("F10");
    EXPECT_EQ(p.screen.waitExit(), 0);
}

TEST(FilesScreen, AFileWithoutTheSignatureIsRefusedAndNoTableOpens) {
    Program p("refuse");
    std::ofstream(p.dir + "/bad.dat") << "kavrenostTarvesz\n" << defaultLine;
    ASSERT_TRUE(p.started()) << p.screen.dump();
    p.screen.keys("F3");
    typeFileNameAndWait(p, "File betöltés", "bad.dat");
    ASSERT_TRUE(p.shows("Nem megfelelö file !")) << p.screen.dump();
    p.screen.keys("Enter");
    ASSERT_TRUE(p.gone("Nem megfelelö file !"));
    EXPECT_FALSE(onScreen(p.screen.lastScreen, "Programtáblázat"));
}

// A file cut short (head -n 5 of a saved table) would have left the edit in memory under a cleared
// modified flag, so that F10 quit without asking: it is refused, and the edit still asks to be saved.
TEST(FilesScreen, AShortFileIsRefusedAndTheEditStillAsksToBeSaved) {
    Program p("short");
    std::ofstream(p.dir + "/short.dat") << "KavrenostTarvesz\r\n" << defaultLine << defaultLine << defaultLine;
    ASSERT_TRUE(p.started()) << p.screen.dump();
    editFirstProgram(p);
    p.screen.keys("F3");
    typeFileNameAndWait(p, "File betöltés", "short.dat");
    ASSERT_TRUE(p.shows("Nem megfelelö file !")) << p.screen.dump();
    p.screen.keys("Enter");
    ASSERT_TRUE(p.gone("Nem megfelelö file !"));
    EXPECT_FALSE(onScreen(p.screen.lastScreen, "Programtáblázat"));
    ASSERT_TRUE(p.table());
    EXPECT_TRUE(hasRow(p.screen.lastScreen, 7, "01mp   Relé1")) << p.screen.dump();
    p.screen.keys("Escape");
    ASSERT_TRUE(p.gone("Programtáblázat"));
    p.screen.keys("F10");
    EXPECT_TRUE(p.shows("Programok nincsenek elmentve !")) << p.screen.dump();
}

TEST(FilesScreen, QuittingAfterAnEditSavesOnIgenAndEnds) {
    Program p("quitsave");
    ASSERT_TRUE(p.started()) << p.screen.dump();
    editFirstProgram(p);
    p.screen.keys("F10");
    ASSERT_TRUE(p.shows("Ellenörzés")) << p.screen.dump();
    p.screen.keys("Enter");  // the focus starts on "Igen"
    // The program ends with the save; a terminal without a second screen keeps showing its last one.
    typeFileName(p, "File mentés", "kept.dat");
    EXPECT_EQ(p.screen.waitExit(), 0) << p.screen.dump();
    std::string want = defaultFile();
    want.replace(18, defaultLine.size(), "12 00 12 00 0 0 1 0 0 01 i\r\n");
    EXPECT_EQ(readFile(p.dir + "/kept.dat"), want);
}

TEST(FilesScreen, ASaveCancelledAtExitGoesBackToTheProgram) {
    Program p("savecancel");
    ASSERT_TRUE(p.started()) << p.screen.dump();
    editFirstProgram(p);
    p.screen.keys("F10");
    ASSERT_TRUE(p.shows("Ellenörzés"));
    p.screen.keys("M-i");
    ASSERT_TRUE(p.shows("File mentés")) << p.screen.dump();
    p.screen.keys("Escape");
    ASSERT_TRUE(p.gone("File mentés")) << p.screen.dump();
    // The desktop again, the program still running with the edits; F10 asks once more.
    ASSERT_TRUE(p.screen.waitFor([](auto& rows) { return onScreen(rows, "F10-Kilépés"); }));
    p.screen.keys("F10");
    ASSERT_TRUE(p.shows("Ellenörzés")) << p.screen.dump();
    p.screen.keys("M-n");
    EXPECT_EQ(p.screen.waitExit(), 0);
}

TEST(FilesScreen, AFailedSaveAtExitGoesBackToTheProgram) {
    // Past a file-size limit of 0 every write fails.
    Program p("savefail", "", "Soros port: COM1", "ulimit -f 0;");
    ASSERT_TRUE(p.started()) << p.screen.dump();
    editFirstProgram(p);
    p.screen.keys("F10");
    ASSERT_TRUE(p.shows("Ellenörzés"));
    p.screen.keys("M-i");
    typeFileNameAndWait(p, "File mentés", "lost.dat");
    ASSERT_TRUE(p.shows("Mentés hiba !")) << p.screen.dump();
    p.screen.keys("Enter");
    ASSERT_TRUE(p.gone("Mentés hiba !"));
    EXPECT_EQ(p.screen.waitExit(std::chrono::milliseconds(300)), -1);  // still running, edits kept
    EXPECT_FALSE(std::ifstream(p.dir + "/lost.dat").good());
    p.screen.keys("F10");
    ASSERT_TRUE(p.shows("Ellenörzés"));  // still modified
    p.screen.keys("M-n");
    EXPECT_EQ(p.screen.waitExit(), 0);
}
