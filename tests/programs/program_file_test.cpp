/*
 * Checks the text format of the program file in both directions: what the writer produces, what
 * the reader accepts, and what it refuses. The helpers build file texts and whole tables. Reader
 * tests start from a table filled with marks that differ from the defaults, so a comparison
 * afterwards shows whether a load replaced everything or a refusal changed anything. The last test
 * compares the strict reader with the lenient one on shared sets of broken and sound files.
 */
#include "programs/program_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "programs/program_check.h"
#include "tests/programs/program_fields.h"
#include "tests/support/broken_program_files.h"
#include "tests/support/test_files.h"

namespace {

// The eleven items of one program in file order: on hour and minute, off hour and minute, on day,
// off day, relays, repeat type, repeat count, pulse seconds and the mark.
const std::string defaultLine = "12 00 12 00 0 0 0 0 0 01 n";

ProgramTable defaults() {
    ProgramTable t;
    setDefaults(t);
    return t;
}

// The line end is a parameter so that the same items can be laid out with LF or even a blank
// between programs.
std::string fileOf(const std::string& signature, const std::vector<std::string>& lines, const char* end = "\r\n") {
    std::string s = signature + end;
    for (const std::string& l : lines) s += l + end;
    return s;
}

// The mark is no value field, so texts() leaves it out and it is added here as the eleventh item.
std::vector<std::string> lineTexts(const SwitchProgram& p) {
    std::vector<std::string> out = texts(p);
    out.emplace_back(1, p.pulseMark);
    return out;
}

// A table unlike the defaults everywhere, to show which fields a read replaced.
ProgramTable marked() {
    // Two-character fields get "33" and one-character fields "3"; parseTexts then brings the
    // numbers into line with the texts, since sameTable compares both.
    ProgramTable t;
    for (size_t i = 0; i < t.size(); ++i) {
        SwitchProgram& p = t[i];
        for (TimeField* f : {&p.onHour, &p.onMinute, &p.offHour, &p.offMinute, &p.pulseSeconds}) f->setText("33");
        for (SelectorField* f : {&p.onDay, &p.offDay, &p.relays, &p.repeatType, &p.repeatCount}) f->setText("3");
        parseTexts(p);
        p.pulseMark = 'm';
    }
    return t;
}

// Texts and numbers are compared separately: "7" and "07" have the same number but are different
// contents for the file.
bool sameTable(const ProgramTable& a, const ProgramTable& b) {
    for (size_t i = 0; i < a.size(); ++i)
        if (lineTexts(a[i]) != lineTexts(b[i]) || numbers(a[i]) != numbers(b[i])) return false;
    return true;
}

TEST(ProgramFileWriter, DefaultsGiveTheSignatureAndFiftyLinesInCrLf) {
    std::string expected = "KavrenostTarvesz\r\n";
    for (int i = 0; i < programCount; ++i) expected += defaultLine + "\r\n";
    std::string written = formatProgramFile(defaults());
    EXPECT_EQ(written.size(), 1418u);
    EXPECT_EQ(written, expected);
}

TEST(ProgramFileWriter, WritesTheTextsAsHeldNotTheNumbers) {
    ProgramTable t = defaults();
    SwitchProgram& p = t[0];
    p.onHour.setText("07"), p.onMinute.setText("30"), p.offHour.setText("07"), p.offMinute.setText("30");
    p.relays.setText("1"), p.repeatType.setText("1"), p.pulseSeconds.setText("05"), p.pulseMark = 'i';
    SwitchProgram& q = t[49];
    q.onMinute.setText("5");
    // The number is set against the text on purpose. The line must show the 5 that the text holds,
    // not 42.
    q.onMinute.number = 42;
    q.pulseMark = 'x';
    std::string written = formatProgramFile(t);
    // The first program starts at byte 18, after the signature and its CR LF.
    EXPECT_EQ(written.substr(18, 28), "07 30 07 30 0 0 1 1 0 05 i\r\n");
    // The last line is 27 bytes instead of 28 because its on minute has one digit.
    EXPECT_EQ(written.substr(written.size() - 27), "12 5 12 00 0 0 0 0 0 01 x\r\n");
}

class ProgramFileReader : public testing::Test {
protected:
    ProgramFileRead read(const std::string& bytes) {
        writeFile(path, bytes);
        return readProgramFile(path, table);
    }

    // The order of these members matters: path is built from dir, which must exist before it.
    TempDir dir;
    std::string path = dir.file("p.dat");
    ProgramTable table = marked();
};

TEST_F(ProgramFileReader, ReadsWhatTheWriterWrote) {
    ProgramTable source = defaults();
    source[3].onHour.setText("7"), source[3].relays.setText("6"), source[3].pulseMark = 'i';
    // The reader fills in numbers as well as texts, so the source needs its numbers parsed before
    // the two can be equal.
    for (SwitchProgram& p : source) parseTexts(p);
    ASSERT_EQ(read(formatProgramFile(source)), ProgramFileRead::loaded);
    EXPECT_TRUE(sameTable(table, source));
    EXPECT_EQ(table[3].onHour.view(), "7");
    EXPECT_EQ(table[3].relays.number, 6);
}

TEST_F(ProgramFileReader, LayoutVariantsLoadLikeTheWrittenFile) {
    std::string pulse = "07 30 07 30 0 0 1 1 0 05 i";
    std::vector<std::string> lines(programCount, defaultLine);
    lines[1] = pulse;
    const std::string canonical = fileOf("KavrenostTarvesz", lines);
    std::vector<std::string> spaced = lines;
    // Blanks before the first item, after the last one, and mixed with tabs between them.
    spaced[1] = " 07  30\t07 \t 30   0 0 1 1 0 05\ti  ";
    const struct {
        const char* name;
        std::string bytes;
    } variants[] = {
        {"LF only", fileOf("KavrenostTarvesz", lines, "\n")},
        {"tabs and runs of blanks", fileOf("  KavrenostTarvesz\t", spaced)},
        {"one line", fileOf("KavrenostTarvesz", lines, " ")},
        {"Ctrl-Z after the text", canonical + "\x1A" + "garbage 99 99"},
        {"no line end at the end", canonical.substr(0, canonical.size() - 2)},
    };
    // The canonical file is loaded into a marked table too, so a field that one layout fails to
    // replace shows up as a difference.
    ProgramTable expected = marked();
    writeFile(path, canonical);
    ASSERT_EQ(readProgramFile(path, expected), ProgramFileRead::loaded);
    for (const auto& v : variants) {
        // Marked afresh each time; otherwise a variant that loads nothing would pass on the values
        // of the one before.
        table = marked();
        EXPECT_EQ(read(v.bytes), ProgramFileRead::loaded) << v.name;
        EXPECT_TRUE(sameTable(table, expected)) << v.name;
    }
    // Pins the expected table itself, as the loop would also pass if all layouts were misread
    // alike.
    EXPECT_EQ(lineTexts(expected[1]),
              (std::vector<std::string>{"07", "30", "07", "30", "0", "0", "1", "1", "0", "05", "i"}));
}

TEST_F(ProgramFileReader, HandEditedItemsStayAsWrittenAndTheMarkIsTakenOver) {
    std::vector<std::string> lines(programCount, defaultLine);
    lines[0] = "7 5 8 x 0 1 3 1 2 5 i";
    lines[49] = "08 00 09 00 0 0 1 0 0 05 ix";  // the mark is one character; the rest is past the last item
    ASSERT_EQ(read(fileOf("KavrenostTarvesz", lines)), ProgramFileRead::loaded);
    EXPECT_EQ(lineTexts(table[0]), (std::vector<std::string>{"7", "5", "8", "x", "0", "1", "3", "1", "2", "5", "i"}));
    // The off minute "x" is no number and counts as 0, while its text stays and is written back
    // below.
    EXPECT_EQ(numbers(table[0]), (std::vector<int>{7, 5, 8, 0, 0, 1, 3, 1, 2, 5}));
    EXPECT_EQ(table[49].pulseMark, 'i');
    EXPECT_EQ(formatProgramFile(table).substr(18, 23), "7 5 8 x 0 1 3 1 2 5 i\r\n");
}

// A file that ends before its 50th program would leave the rest of the table as it was while the
// load cleared the modified flag: an edit neither in memory nor in the file. Such a file is refused.
TEST_F(ProgramFileReader, AFileThatEndsBeforeItsFiftiethProgramIsRefused) {
    // Thirty whole programs, a table that breaks off inside the next one, and a file lacking just
    // its very last item must all be refused.
    std::vector<std::string> thirty(30, defaultLine);
    std::vector<std::string> cut(programCount, defaultLine);
    cut[49] = "12 00 12 00 0 0 0 0 0 01";  // the last mark missing
    const struct {
        const char* name;
        std::string bytes;
    } shortFiles[] = {
        {"the signature alone", "KavrenostTarvesz\r\n"},
        {"thirty programs", fileOf("KavrenostTarvesz", thirty)},
        {"cut in the middle of program 31", fileOf("KavrenostTarvesz", thirty) + "01 02 03"},
        {"the last mark missing", fileOf("KavrenostTarvesz", cut)},
    };
    for (const auto& f : shortFiles) {
        EXPECT_EQ(read(f.bytes), ProgramFileRead::notProgramFile) << f.name;
        EXPECT_TRUE(sameTable(table, marked())) << f.name;
    }
}

TEST_F(ProgramFileReader, RefusedFilesLeaveTheTableExactlyAsItWas) {
    std::vector<std::string> lines(programCount, defaultLine);
    // Puts one bad line among good ones. A fault in a late program, such as index 40 or 49, also
    // shows that the programs read before it have not reached the table.
    auto withLine = [&](size_t i, const std::string& line) {
        std::vector<std::string> l = lines;
        l[i] = line;
        return fileOf("KavrenostTarvesz", l);
    };
    // Strings holding a NUL are given their length, 17 or 26, because construction from the bare
    // literal would end at the NUL. The long items exceed their field by one character: three for
    // a time or pulse, two for a selector.
    const struct {
        const char* name;
        std::string bytes;
    } refused[] = {
        {"empty file", ""},
        {"blanks only", " \r\n\t\n"},
        {"Ctrl-Z first", "\x1A" + fileOf("KavrenostTarvesz", lines)},
        {"signature in other case", fileOf("kavrenostTarvesz", lines)},
        {"signature upper case", fileOf("KAVRENOSTTARVESZ", lines)},
        {"signature a character short", fileOf("KavrenostTarves", lines)},
        {"signature a character long", fileOf("KavrenostTarveszz", lines)},
        {"signature with a NUL", fileOf(std::string("Kavrenost\0Tarvesz", 17), lines)},
        {"time item too long", withLine(40, "12 000 12 00 0 0 0 0 0 01 n")},
        {"selector item too long", withLine(49, "12 00 12 00 0 10 0 0 0 01 n")},
        {"pulse item too long", withLine(0, "12 00 12 00 0 0 0 0 0 100 n")},
        {"NUL inside an item", withLine(20, std::string("12 0\0 12 00 0 0 0 0 0 01 n", 26))},
        {"NUL as an item", withLine(20, std::string("12 00 12 00 \0 0 0 0 0 01 n", 26))},
        {"NUL as the mark", withLine(49, std::string("12 00 12 00 0 0 0 0 0 01 \0", 26))},
    };
    // The table is not marked again between files, since each refusal has to leave it as it was.
    for (const auto& r : refused) {
        EXPECT_EQ(read(r.bytes), ProgramFileRead::notProgramFile) << r.name;
        EXPECT_TRUE(sameTable(table, marked())) << r.name;
    }
}

TEST_F(ProgramFileReader, AMissingFileCannotBeOpened) {
    EXPECT_EQ(readProgramFile(dir.file("none.dat"), table), ProgramFileRead::openFailed);
    EXPECT_TRUE(sameTable(table, marked()));
}

TEST_F(ProgramFileReader, ADirectoryOrAPipeCannotBeOpened) {
    // On Linux a directory can be opened for reading, so a successful open alone does not make it
    // a file.
    EXPECT_EQ(readProgramFile(dir.path().string(), table), ProgramFileRead::openFailed);
    EXPECT_TRUE(sameTable(table, marked()));
    // A pipe with no writer must not hang the program: the read runs in a child that has a few seconds.
    std::string fifo = dir.file("pipe.dat");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    pid_t child = fork();
    // If the read blocks, the alarm's signal ends the child and WIFEXITED is false. _exit keeps
    // the child from running the test program's own exit work.
    if (child == 0) {
        alarm(5);
        _exit(readProgramFile(fifo, table) == ProgramFileRead::openFailed ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

}  // namespace

// The commands' reader: every file found broken is refused with where and why, the table untouched;
// the menu's reader refuses the short ones and takes the rest as they stand.
TEST_F(ProgramFileReader, ASoundFileIsRequiredWhereTheFileReachesTheUnit) {
    for (const brokenfiles::BrokenFile& f : brokenfiles::brokenFiles()) {
        SCOPED_TRACE(f.name);
        writeFile(path, f.bytes);
        std::string fault;
        EXPECT_EQ(readSoundProgramFile(path, table, fault), ProgramFileRead::notProgramFile);
        EXPECT_EQ(fault, f.fault);
        // Looked at before the menu's reader runs, because that one may load the same file into
        // the table.
        EXPECT_TRUE(sameTable(table, marked()));
        EXPECT_EQ(readProgramFile(path, table),
                  f.menuRefuses ? ProgramFileRead::notProgramFile : ProgramFileRead::loaded);
        table = marked();
    }
    for (const auto& [name, bytes] : brokenfiles::soundFiles()) {
        SCOPED_TRACE(name);
        writeFile(path, bytes);
        // A successful read must clear the text, not merely leave it alone.
        std::string fault = "unset";
        ProgramTable menu = marked();
        EXPECT_EQ(readSoundProgramFile(path, table, fault), ProgramFileRead::loaded);
        EXPECT_EQ(fault, "");
        ASSERT_EQ(readProgramFile(path, menu), ProgramFileRead::loaded);
        EXPECT_TRUE(sameTable(table, menu));
        table = marked();
    }
}
