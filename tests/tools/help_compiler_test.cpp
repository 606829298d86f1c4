/*
 * Compiles small help sources in memory and compares the resulting file bytes and, where a test
 * asks for them, the symbols and messages. An expected file is written down as topics, each with
 * its paragraphs and cross references, and as filings that lead a context number to a topic's
 * place in the source; helpFile turns both into bytes. A cross reference holds the target's
 * context, a position counted from 1 through the topic's whole text, and a length in bytes.
 * Warnings leave a result ok, while a refused source must still give messages.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/shared_files.h"
#include "tests/support/test_files.h"
#include "text/help_format.h"
#include "tools/help_compiler.h"

namespace {

using std::string_literals::operator""s;

// The flag says whether lines are joined. In a wrapping paragraph the end of each source line
// becomes a blank, so expected texts end in one; a verbatim paragraph keeps its line feeds. Blank
// lines between two paragraphs go to the head of the second as line feeds.
HelpParagraph wrapping(const std::string& text) { return {text, true}; }
HelpParagraph verbatim(const std::string& text) { return {text, false}; }

// The bytes the compiler must give: the topics in source order, each context's topic.
std::string helpFile(const std::vector<helpformat::Topic>& topics, const std::vector<helpformat::Filing>& filings) {
    // The expected bytes come from helpformat::encode, so these comparisons test how a source is
    // read; the fixture test is the one that compares with stored files.
    return helpformat::encode(topics, filings);
}

// For sources that must compile. EXPECT lets the test go on after a failure, with the last message
// in the report; warnings pass unnoticed, so tests that care for them call compileHelp themselves.
std::string compiled(const std::string& source) {
    const HelpCompileResult result = compileHelp(source);
    EXPECT_TRUE(result.ok) << (result.messages.empty() ? "" : result.messages.back());
    return result.file;
}

}  // namespace

TEST(HelpCompiler, FixtureSourcesGiveTheReferenceFilesByteForByte) {
    SKIP_WITHOUT_SHARED_FILES();
    for (const char* name : {"minimal.utf8", "rich.utf8"}) {
        const HelpCompileResult result =
            compileHelp(readFile(sharedFile(std::string("fixtures/help/") + name + ".txt")));
        ASSERT_TRUE(result.ok) << name;
        EXPECT_TRUE(result.messages.empty()) << name;
        EXPECT_EQ(result.file, readFile(sharedFile(std::string("fixtures/help/") + name + ".hlp"))) << name;
    }
}

// Sources on which a plain reading goes wrong, each with the bytes the framework's compiler gives, or
// with the deliberate difference that stands in for one of its faults.
TEST(HelpCompiler, SourcesGiveTheFrameworkBytesSymbolsAndMessages) {
    // Lengths around the limit of 255 bytes a line: y255 fills it exactly, so the zzz after it is
    // cut off, and x254 leaves room for one byte, a CR, which is dropped when it comes last.
    const std::string x254(254, 'x'), y255(255, 'y');
    const std::vector<HelpCrossRef> none;
    // A name without =N gets the number after the previous name's, starting at 3. So Zeta=1,
    // alpha, Alpha=7 and AB_cd give 1, 2, 7 and 8, and in the symbols the capitals come before
    // alpha.
    struct Row {
        const char* what;
        // Held with its length, so a row can carry a NUL: the s suffix on that row's literal keeps
        // the bytes after it.
        std::string source;
        std::string file;     // empty: the source is refused
        std::string symbols;  // compared when not empty
        // The complete list in order; an empty one means that no warning may appear.
        std::vector<std::string> messages;
    } rows[] = {
        {"unnumbered topics count from 3, references follow",
         ".topic First\nHello {Second}.\n.topic Second\nx\n",
         helpFile({{{wrapping("Hello Second. ")}, {{4, 7, 6}}}, {{wrapping("x ")}, none}}, {{3, 0}, {4, 1}}),
         "const int\n  hcFirst                = 3,\n  hcSecond               = 4;\n",
         {}},
        {"after =0 the next one is 1",
         ".topic A=0\na\n.topic B\nb\n",
         helpFile({{{wrapping("a ")}, none}, {{wrapping("b ")}, none}}, {{0, 0}, {1, 1}}),
         "",
         {}},
        {"the symbols are sorted by byte value, aliases and all",
         ".topic Zeta=1, alpha\nz\n.topic Alpha=7\na\n.topic AB_cd\nb\n",
         helpFile({{{wrapping("z ")}, none}, {{wrapping("a ")}, none}, {{wrapping("b ")}, none}},
                  {{1, 0}, {2, 0}, {7, 1}, {8, 2}}),
         "const int\n  hcAB_cd                = 8,\n  hcAlpha                = 7,\n"
         "  hcZeta                 = 1,\n  hcalpha                = 2;\n",
         {}},
        {"a name of 21 characters or more keeps the blank before =",
         ".topic ABCDEFGHIJKLMNOPQRST=5, ABCDEFGHIJKLMNOPQRSTU\nx\n",
         helpFile({{{wrapping("x ")}, none}}, {{5, 0}, {6, 0}}),
         "const int\n  hcABCDEFGHIJKLMNOPQRST = 5,\n  hcABCDEFGHIJKLMNOPQRSTU = 6;\n",
         {}},
        {"CR CR LF: the text keeps one CR, a topic line ends its words at it",
         ".topic A=5\r\r\nabc\r\r\n.topic B\r\r\nb\r\n",
         helpFile({{{wrapping("abc\r ")}, none}, {{wrapping("b ")}, none}}, {{5, 0}, {6, 1}}),
         "const int\n  hcA                    = 5,\n  hcB                    = 6;\n",
         {}},
        {"=N with leading zeros, six digits and more",
         ".topic A=000005\na\n.topic B=0000000000016379\nb\n",
         helpFile({{{wrapping("a ")}, none}, {{wrapping("b ")}, none}}, {{5, 0}, {16379, 1}}),
         "",
         {}},
        {"blanks between the dot and topic",
         ". topic B\nx\n.\t  TOPIC C\ny\n",
         helpFile({{{wrapping("x ")}, none}, {{wrapping("y ")}, none}}, {{3, 0}, {4, 1}}),
         "",
         {}},
        {"a ^Z line starts a nameless topic and reading goes on",
         ".topic A=0\na\n\x1A\nsee {B}\n.topic B\nb\n",
         helpFile({{{wrapping("a ")}, none}, {{wrapping("see B ")}, {{1, 5, 1}}}, {{wrapping("b ")}, none}},
                  {{0, 0}, {1, 2}}),
         "",
         {}},
        {"a ^Z line at the end is an empty topic",
         ".topic A=0\na\n\x1A\n",
         helpFile({{{wrapping("a ")}, none}, {}}, {{0, 0}}),
         "",
         {}},
        {"a last ^Z line without a line end adds nothing",
         ".topic A=0\na\r\n\x1A",
         helpFile({{{wrapping("a ")}, none}}, {{0, 0}}),
         "",
         {}},
        {"nor does ^Z ^Z", ".topic A=0\na\n\x1A\x1A", helpFile({{{wrapping("a ")}, none}}, {{0, 0}}), "", {}},
        {"nor ^Z CR", ".topic A=0\na\n\x1A\r", helpFile({{{wrapping("a ")}, none}}, {{0, 0}}), "", {}},
        {"a ^Z after text at the very end is a byte of the text",
         ".topic A=0\na\nb\x1A",
         helpFile({{{wrapping("a b\x1A ")}, none}}, {{0, 0}}),
         "",
         {}},
        {"a NUL ends its line; a line starting with one is blank",
         ".topic A=0\nab\0cd\n\0xyz\nef\n"s,
         helpFile({{{wrapping("ab "), wrapping("\nef ")}, none}}, {{0, 0}}),
         "",
         {}},
        {"long lines are cut to 255 bytes, comments too",
         ".topic A=0\n;" + std::string(299, '#') + "\n" + y255 + "zzz\n",
         helpFile({{{wrapping(y255 + " ")}, none}}, {{0, 0}}),
         "",
         {"line 2: line longer than 255 bytes, cut to its first 255",
          "line 3: line longer than 255 bytes, cut to its first 255"}},
        {"a CR as the 255th byte of a long line is dropped",
         ".topic A=0\n" + x254 + "\rzz\n" + x254 + "\r\n",
         helpFile({{{wrapping(x254 + " " + x254 + " ")}, none}}, {{0, 0}}),
         "",
         {"line 2: line longer than 255 bytes, cut to its first 255"}},
        // The differences kept on purpose.
        {"blanks around a reference's topic name are not part of it",
         ".topic A=0\n{the settings: Settings }\n.topic Settings\ns\n",
         helpFile({{{wrapping("the\xFFsettings ")}, {{1, 1, 12}}}, {{wrapping("s ")}, none}}, {{0, 0}, {1, 1}}),
         "",
         {}},
        {"a last line without a line end is compiled, a topic line too",
         ".topic A=0\nfirst\n\nlast\n.topic B",
         helpFile({{{wrapping("first "), wrapping("\nlast ")}, none}, {}}, {{0, 0}, {1, 1}}),
         "",
         {}},
        {"a one-character reference at the start of a line leaves the others references",
         ".topic A=0\n{B} and {B}\n.topic B\nb\n",
         helpFile({{{wrapping("B and B ")}, {{1, 1, 1}, {1, 7, 1}}}, {{wrapping("b ")}, none}}, {{0, 0}, {1, 1}}),
         "",
         {}},
        {"a { inside a reference's text is a byte of it",
         ".topic A=0\n{a{b:B}\n.topic B\nb\n",
         helpFile({{{wrapping("a{b ")}, {{1, 1, 3}}}, {{wrapping("b ")}, none}}, {{0, 0}, {1, 1}}),
         "",
         {}},
        {"text before the first topic", "before\n.topic T=0\nx\n", "", "", {"line 1: text before the first topic"}},
        {"a reference without text", ".topic T=0\n{:T}\n", "", "", {"line 2: cross reference without text"}},
    };
    for (const Row& row : rows) {
        const HelpCompileResult result = compileHelp(row.source);
        // An empty expected file stands for refusal, and the next check then also demands that a
        // refused source gives no bytes.
        EXPECT_EQ(result.ok, !row.file.empty()) << row.what;
        EXPECT_EQ(result.file, row.file) << row.what;
        if (!row.symbols.empty()) {
            EXPECT_EQ(result.symbols, row.symbols) << row.what;
        }
        EXPECT_EQ(result.messages, row.messages) << row.what;
    }
}

// One body with several escapes: {{ gives a brace in the text, while inside a reference :: gives a
// colon and }} a closing brace. Outside a reference 50::50 stays as it is. The blank lines before
// .topic U belong to no paragraph and vanish.
TEST(HelpCompiler, TopicBodyParagraphsEscapesAndReferences) {
    const std::string file = compiled(
        ".topic T=0\n; a comment\n Verbatim {{x}\n\n\n"
        "Wrapped {a b:U} and {U} {{ 50::50\nnext {c::d}}e:Nowhere}\n\n\n"
        ".topic U=1\nu\n");
    const std::string verbatimText = " Verbatim {x}\n";
    // The two blank lines of the source open this paragraph as two line feeds. The blank in a
    // reference's text becomes the byte FF, and the literal is split there because a b straight
    // after the escape would be read as another hex digit.
    const std::string wrappedText =
        "\n\nWrapped a\xFF"
        "b and U { 50::50 next c:d}e ";
    // The position, counted from 1, where the wrapping paragraph starts: the verbatim one has 14
    // bytes, so base is 15. The reference "a b" begins 10 bytes further on, after two line feeds
    // and "Wrapped ", which makes its position 25.
    const int base = static_cast<int>(verbatimText.size()) + 1;
    // A context of -1 marks a reference whose topic is unknown; it keeps its text and length.
    const std::vector<HelpCrossRef> refs = {
        {1, base + 10, 3},   // "a b"
        {1, base + 18, 1},   // "U"
        {-1, base + 34, 5},  // "c:d}e" to an unknown topic
    };
    EXPECT_EQ(file, helpFile({{{verbatim(verbatimText), wrapping(wrappedText)}, refs}, {{wrapping("u ")}, {}}},
                             {{0, 0}, {1, 1}}));

    // An unknown topic is a warning that names it, and the source still compiles.
    const HelpCompileResult result = compileHelp(".topic T=0\n{x:Nowhere}\n");
    ASSERT_TRUE(result.ok);
    ASSERT_EQ(result.messages.size(), 1u);
    EXPECT_NE(result.messages[0].find("Nowhere"), std::string::npos);
}

// A filing pairs a context with a topic's place, so 5 and 6, the two names of the first topic,
// both lead to 0, while 7 leads to 1 and 23 to 2.
TEST(HelpCompiler, NumbersAliasesAndSizesTheIndex) {
    // B is numbered on from A, C after B; the index has a slot for every context below 30.
    EXPECT_EQ(compiled(".topic A=5, B\nText a.\n.topic C\nText c.\n.topic D=23\nText d.\n"),
              helpFile({{{wrapping("Text a. ")}, {}}, {{wrapping("Text c. ")}, {}}, {{wrapping("Text d. ")}, {}}},
                       {{5, 0}, {6, 0}, {7, 1}, {23, 2}}));
}

TEST(HelpCompiler, ParagraphBoundaries) {
    // A blank-started line ends a wrapping paragraph and the reverse; CR LF is LF.
    const std::string lf = compiled(".topic T=0\nwrap one\nwrap two\n verb one\n verb two\nwrap three\n");
    const std::string crlf = compiled(".topic T=0\r\nwrap one\r\nwrap two\r\n verb one\r\n verb two\r\nwrap three\r\n");
    EXPECT_EQ(lf, crlf);
    // No blank line stands between the paragraphs, so the leading blank of a line alone decides
    // where the three of them part.
    EXPECT_EQ(
        lf,
        helpFile({{{wrapping("wrap one wrap two "), verbatim(" verb one\n verb two\n"), wrapping("wrap three ")}, {}}},
                 {{0, 0}}));
}

TEST(HelpCompiler, WarnsOfNamesTheFrameworkWouldCut) {
    // Letters, digits and an underscore draw no warning, whereas the accented letter and the
    // hyphen below do.
    const HelpCompileResult plain = compileHelp(".topic Plain_9=0, Other\nx\n");
    ASSERT_TRUE(plain.ok);
    EXPECT_TRUE(plain.messages.empty());
    // Kept whole here, so references to the whole name still find the topic.
    const HelpCompileResult cut = compileHelp(".topic T=0\n{F\xC3\xA1jlok}\n.topic F\xC3\xA1jlok, Two-Part\nx\n");
    ASSERT_TRUE(cut.ok);
    ASSERT_EQ(cut.messages.size(), 2u);
    for (const std::string& m : cut.messages) {
        EXPECT_EQ(m.rfind("line 3: topic name ", 0), 0u) << m;
        EXPECT_NE(m.find("would cut it"), std::string::npos) << m;
    }
    EXPECT_NE(cut.messages[1].find("Two-Part"), std::string::npos);
    // The length is in bytes: the six letters of the name take 7 in UTF-8. Both names share topic
    // 1, under contexts 1 and 2.
    EXPECT_EQ(cut.file, helpFile({{{wrapping("F\xC3\xA1jlok ")}, {{1, 1, 7}}}, {{wrapping("x ")}, {}}},
                                 {{0, 0}, {1, 1}, {2, 1}}));
}

TEST(HelpCompiler, RejectsBrokenSources) {
    // 257 lines of 254 bytes and a blank each fill a paragraph to 65535 bytes.
    std::string fullParagraph = ".topic T=0\n";
    for (int k = 0; k < 257; ++k) fullParagraph += std::string(254, 'x') + "\n";
    // One more line adds two bytes, x and its blank, and makes 65537.
    const std::string bigParagraph = fullParagraph + "x\n";
    // Among the broken rules are a number above 16379, with leading zeros or without, a name or
    // number used twice, an unclosed or empty reference, and a source without a named topic.
    for (const std::string& source :
         {std::string("before\n.topic T=0\nx\n"), std::string(".topic T=16380\nx\n"),
          std::string(".topic T=0\n{open\n"), std::string(".topic T=0, T\nx\n"),
          std::string(".topic A=3\nx\n.topic B=3\ny\n"), std::string(".topic\nx\n"), std::string(".topic T=x1\nx\n"),
          std::string(".topic T=0\n.other\n"), std::string("; nothing\n"), std::string(".topic T=0\n{}\n"),
          std::string("\x1A\nonly a nameless topic\n"), std::string(".topic T=0000016380\nx\n"),
          std::string(".topic T=\nx\n"), bigParagraph}) {
        const HelpCompileResult result = compileHelp(source);
        EXPECT_FALSE(result.ok) << source;
        EXPECT_FALSE(result.messages.empty()) << source;
    }
    // The other side of two limits: the highest context number, and a paragraph filled to its last
    // byte, must still compile.
    EXPECT_TRUE(compileHelp(".topic T=16379\n" + std::string(255, 'x') + "\n").ok);
    EXPECT_TRUE(compileHelp(fullParagraph).ok);
}
