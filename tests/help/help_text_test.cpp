/*
 * Compiles the help source afresh for each test and checks the result as a reader would meet it.
 * The fixture keeps the compiled bytes and opens a help file over them in memory, so the topic
 * tests need no built file; one test compares the built file with those bytes. The other two walk
 * the cross references from context 0, one checking each topic's form and the other searching the
 * joined text for required words.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_files.h"
#include "tools/help_compiler.h"
#include "ui/help_file.h"

namespace {

class HelpText : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed compile is fatal here, so googletest skips the test body and no test uses a
        // null `help`. A warning only adds a failure, and the body still runs.
        const HelpCompileResult result = compileHelp(readFile(HELP_SOURCE));
        ASSERT_TRUE(result.ok) << (result.messages.empty() ? "" : result.messages.back());
        compiled = result.file;
        // Warnings are unknown cross-reference targets.
        for (const std::string& message : result.messages) ADD_FAILURE() << message;
        help = std::make_unique<THelpFile>(std::make_unique<std::istringstream>(compiled));
    }

    // The topics reachable from context 0 through cross references.
    std::set<int> reachable() {
        // A context enters `seen` when it is queued, not when it is read, so topics that refer to
        // each other are queued once and the loop ends. A target without a topic stays in the set,
        // for the caller to notice.
        std::set<int> seen{0};
        std::vector<int> todo{0};
        while (!todo.empty()) {
            auto topic = help->readTopic(todo.back());
            todo.pop_back();
            if (!topic) continue;
            for (int r = 0; r < topic->numRefs(); ++r)
                if (seen.insert(topic->crossRef(r).target).second) todo.push_back(topic->crossRef(r).target);
        }
        return seen;
    }

    std::string compiled;
    std::unique_ptr<THelpFile> help;
};

}  // namespace

TEST_F(HelpText, BuiltFileIsTheCompiledSource) { EXPECT_EQ(readFile(HELP_FILE), compiled); }

TEST_F(HelpText, EveryTopicIsReachableReadableAndFitsTheHelpWindow) {
    const std::set<int> topics = reachable();
    // Index entries that give no topic are not counted. Equal totals alone could hide an
    // unreachable topic behind a missing target; the assertion in the loop below rules that out.
    int filed = 0;
    for (int context = 0; context < help->indexSize(); ++context) filed += help->readTopic(context) ? 1 : 0;
    EXPECT_EQ(static_cast<int>(topics.size()), filed);

    for (int context : topics) {
        auto topic = help->readTopic(context);
        ASSERT_TRUE(topic) << "missing target " << context;
        std::string all;
        for (const HelpParagraph& p : topic->paragraphs()) all += p.text;
        EXPECT_TRUE(isHelpUtf8(all)) << context;
        // The width is set before the lines are measured, since wrapping depends on it. Wrapped
        // text adapts to 46 columns, so a longer line points to verbatim text.
        topic->setWidth(46);
        EXPECT_LE(topic->maxLineLength(), 46) << "a verbatim line is too wide in topic " << context;
        for (int r = 0; r < topic->numRefs(); ++r) EXPECT_TRUE(topic->refSpot(r)) << context;
        // Only what code page 437 can show of Hungarian, so that any terminal shows it.
        const std::u32string allowed = U"áéíóúöüÉÖÜ═─";
        // For example, "ö" is in the list and passes, while "ő" (U+0151) is neither ASCII nor
        // listed and fails.
        for (const HelpGlyph& g : decodeHelpText(all))
            EXPECT_TRUE((g.ch >= 0x20 && g.ch < 0x7F) || g.ch == '\n' || g.ch == helpNoBreakBlank ||
                        allowed.find(g.ch) != std::u32string::npos)
                << "character " << static_cast<unsigned>(g.ch) << " in topic " << context;
    }
}

TEST_F(HelpText, ExplainsEveryCommandKeyFileAndMessage) {
    std::string text;
    for (int context : reachable()) {
        auto topic = help->getTopic(context);
        // Lines are joined with a newline, so a phrase wrapped in the middle would not be found
        // below; the great width keeps phrases such as "Programok beolvasása" on one line.
        topic->setWidth(1000);
        for (int i = 0; i < topic->numLines(); ++i) text += topic->getLine(i) + "\n";
    }
    const char* mentioned[] = {
        "Segítö",
        "Készítö...",
        "File mentés",
        "File betöltés",
        "Programok beállítása",
        "Dátum letöltése",
        "Programok letöltése",
        "Programok beolvasása",
        "Soros port beállítása",
        "Kilépés",
        "F1",
        "F2",
        "F3",
        "F4",
        "F9",
        "F10",
        "Alt+S",
        "Alt+F",
        "Alt+P",
        "Alt+M",
        "Alt+O",
        "Alt+K",
        "Bekapcsolás",
        "Kikapcsolás",
        "Idözítés",
        "Relé",
        "Ismétlés",
        "Nem használt",
        "Beállítás",
        "<---",
        "--->",
        "Vissza",
        "Bekapcsolási óra 0-23 !",
        "Bekapcsolási perc 0-59 !",
        "Kikapcsolási óra 0-23 !",
        "Kikapcsolási perc 0-59 !",
        "Idözítés értéke csak 1-59mp lehet !",
        "*.dat",
        "KavrenostTarvesz",
        "zevlon7.cfg",
        "zevlon7.hlp",
        "Betöltés hiba!",
        "Nem megfelelö file !",
        "Mentés hiba !",
        "Allitsa be a soros portot !",
        "Hibás soros port a ZEVLON7.CFG file-ban!",
        "Nem nyitható meg az zevlon7.hlp !",
        "Programok nincsenek elmentve !",
        "Dátum letöltve.",
        "Programok letöltve.",
        "Sikertelen letöltés !",
        "Kommunikációs hiba !",
        "Ellenörizze a csatlakoztatást !",
        "COM1",
        "COM4",
        "ttyS",
        "ttyUSB",
        "ttyACM",
        "ZEVLON7_PORTS",
        "dialout",
        "zevlon7-unit",
        "ZEVLON7_PORTS=/dev/pts/5 zevlon7",
    };
    for (const char* words : mentioned) EXPECT_NE(text.find(words), std::string::npos) << words;
}
