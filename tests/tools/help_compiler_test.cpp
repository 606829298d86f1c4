#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/shared_files.h"
#include "tests/support/test_files.h"
#include "tools/help_compiler.h"

namespace {

int32_t int32At(const std::string& file, size_t at) {
    uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(file.at(at + k));
    return static_cast<int32_t>(v);
}

// Slot `context` of the index object that the header points at.
int32_t slot(const std::string& file, int context) {
    return int32At(file, static_cast<size_t>(int32At(file, 8)) + 13 + 2 + 4 * context);
}

int slotCount(const std::string& file) {
    const size_t at = static_cast<size_t>(int32At(file, 8)) + 13;
    return static_cast<unsigned char>(file.at(at)) | static_cast<unsigned char>(file.at(at + 1)) << 8;
}

std::string compiled(const std::string& source) {
    const HelpCompileResult result = compileHelp(source);
    EXPECT_TRUE(result.ok) << (result.messages.empty() ? "" : result.messages.back());
    return result.file;
}

// Pieces of a compiled file laid out field by field (4-byte INT fields); the
// numbers in them are written out by each case.
std::string le(int64_t v, int width) {
    std::string out;
    for (int k = 0; k < width; ++k) out += static_cast<char>((static_cast<uint64_t>(v) >> (8 * k)) & 0xFF);
    return out;
}

std::string header(int lengthMinus8, int indexAt) { return "FBHF" + le(lengthMinus8, 4) + le(indexAt, 4); }

std::string object(const std::string& name, const std::string& body) {
    return std::string("\x02[\x0a", 3) + name + body + "]";
}

std::string wrapping(const std::string& text) { return le(text.size(), 2) + le(1, 4) + text; }

struct Ref {
    int target, offset, length;
};

std::string topic(const std::vector<std::string>& paragraphs, const std::vector<Ref>& refs = {}) {
    std::string body = le(paragraphs.size(), 4);
    for (const std::string& p : paragraphs) body += p;
    body += le(refs.size(), 4);
    for (const Ref& r : refs) body += le(r.target, 4) + le(r.offset, 4) + le(r.length, 1);
    return object("THelpTopic", body);
}

std::string index(const std::vector<int>& slots) {
    std::string body = le(slots.size(), 2);
    for (int s : slots) body += le(s, 4);
    return object("THelpIndex", body);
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

TEST(HelpCompiler, ExecutableWritesTheFilesAndLeavesNoneAfterAnError) {
    TempDir dir;
    const std::string source = dir.file("help.txt"), out = dir.file("out.hlp"), symbols = dir.file("out.h");
    const std::string text = ".topic First\nx\n\x1A\nw\n.topic Index=0, TopicWithAVeryLongName\ny\n.topic Last\nz\n";
    writeFile(source, text);
    const std::string helpc = std::string(HELPC_PATH) + " ";
    ASSERT_EQ(std::system((helpc + source + " " + out + " " + symbols).c_str()), 0);
    EXPECT_EQ(readFile(out), compileHelp(text).file);
    // The nameless ^Z topic has no line; a name too long for the field is not cut.
    EXPECT_EQ(readFile(symbols),
              "const int\n"
              "  hcFirst                = 3,\n"
              "  hcIndex                = 0,\n"
              "  hcTopicWithAVeryLongName= 1,\n"
              "  hcLast                 = 2;\n");

    const std::string bad = dir.file("bad.txt");
    writeFile(bad, "text before any topic\n");
    const std::string badOut = dir.file("bad.hlp"), badSymbols = dir.file("bad.h");
    EXPECT_NE(std::system((helpc + bad + " " + badOut + " " + badSymbols + " 2>/dev/null").c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(badOut));
    EXPECT_FALSE(std::filesystem::exists(badSymbols));
    // A symbol file that cannot be written takes the help file with it.
    EXPECT_NE(std::system((helpc + source + " " + badOut + " " + dir.file("none/out.h") + " 2>/dev/null").c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(badOut));
}

TEST(HelpCompiler, NumbersAliasesAndSizesTheIndex) {
    const std::string file = compiled(".topic A=5, B\nText a.\n.topic C\nText c.\n.topic D=23\nText d.\n");
    EXPECT_EQ(slotCount(file), 30);
    EXPECT_EQ(slot(file, 5), 12);
    EXPECT_EQ(slot(file, 6), 12);  // B numbered on from A
    EXPECT_GT(slot(file, 7), 12);  // C after B
    EXPECT_GT(slot(file, 23), slot(file, 7));
    for (int k : {0, 1, 2, 4, 8, 22, 24, 29}) EXPECT_EQ(slot(file, k), -1) << k;

    // Without any number the first topic takes the count 2 + 1.
    const std::string unnumbered = compiled(".topic First\nx\n");
    EXPECT_EQ(slotCount(unnumbered), 10);
    EXPECT_EQ(slot(unnumbered, 3), 12);
    for (int k : {0, 1, 2, 4}) EXPECT_EQ(slot(unnumbered, k), -1) << k;
}

TEST(HelpCompiler, TopicBodyParagraphsEscapesAndReferences) {
    const std::string file = compiled(
        ".topic T=0\n; a comment\n Verbatim {{x}\n\n\n"
        "Wrapped {a b:U} and {U} {{ 50::50\nnext {c::d}}e:Nowhere}\n\n\n"
        ".topic U=1\nu\n");
    std::string expected = std::string("\x02[\x0aTHelpTopic", 13);
    auto put = [&](uint32_t v, int width) {
        for (int k = 0; k < width; ++k) expected += static_cast<char>(v >> (8 * k));
    };
    const std::string verbatim = " Verbatim {x}\n";
    const std::string wrapped =
        "\n\nWrapped a\xFF"
        "b and U { 50::50 next c:d}e ";
    put(2, 4);
    put(verbatim.size(), 2), put(0, 4), expected += verbatim;
    put(wrapped.size(), 2), put(1, 4), expected += wrapped;
    put(3, 4);
    const int base = static_cast<int>(verbatim.size()) + 1;
    put(1, 4), put(base + 10, 4), put(3, 1);   // "a b"
    put(1, 4), put(base + 18, 4), put(1, 1);   // "U"
    put(-1, 4), put(base + 34, 4), put(5, 1);  // "c:d}e" to an unknown topic
    expected += ']';
    EXPECT_EQ(file.substr(12, expected.size()), expected);

    const HelpCompileResult result = compileHelp(".topic T=0\n{x:Nowhere}\n");
    ASSERT_TRUE(result.ok);
    ASSERT_EQ(result.messages.size(), 1u);
    EXPECT_NE(result.messages[0].find("Nowhere"), std::string::npos);
}

TEST(HelpCompiler, ParagraphBoundaries) {
    // A blank-started line ends a wrapping paragraph and the reverse; CR LF is LF.
    const std::string lf = compiled(".topic T=0\nwrap one\nwrap two\n verb one\n verb two\nwrap three\n");
    const std::string crlf = compiled(".topic T=0\r\nwrap one\r\nwrap two\r\n verb one\r\n verb two\r\nwrap three\r\n");
    EXPECT_EQ(lf, crlf);
    std::string body;
    auto paragraph = [&](const std::string& text, bool wrap) {
        body += static_cast<char>(text.size()), body += '\0';
        body += static_cast<char>(wrap), body += std::string(3, '\0');
        body += text;
    };
    body += std::string("\3\0\0\0", 4);
    paragraph("wrap one wrap two ", true);
    paragraph(" verb one\n verb two\n", false);
    paragraph("wrap three ", true);
    body += std::string("\0\0\0\0]", 5);
    EXPECT_EQ(lf.substr(25, body.size()), body);
}

// Whole files for the rules where a plain reading of the source goes wrong.
TEST(HelpCompiler, NumberingCtrlZAndLongLinesGiveTheFrameworkBytes) {
    const std::string y255(255, 'y');
    struct Case {
        const char* what;
        std::string source;
        std::string expected;
        std::vector<std::string> warnings;
    } cases[] = {
        {"unnumbered topics count from 3, references follow",
         ".topic First\nHello {Second}.\n.topic Second\nx\n",
         header(141, 93) + topic({wrapping("Hello Second. ")}, {{4, 7, 6}}) + topic({wrapping("x ")}) +
             index({-1, -1, -1, 12, 63, -1, -1, -1, -1, -1}),
         {}},
        {"after =0 the next one is 1",
         ".topic A=0\na\n.topic B\nb\n",
         header(120, 72) + topic({wrapping("a ")}) + topic({wrapping("b ")}) +
             index({12, 42, -1, -1, -1, -1, -1, -1, -1, -1}),
         {}},
        {"a ^Z line starts a nameless topic and reading goes on",
         ".topic A=0\na\n\x1A\nsee {B}\n.topic B\nb\n",
         header(163, 115) + topic({wrapping("a ")}) + topic({wrapping("see B ")}, {{1, 5, 1}}) +
             topic({wrapping("b ")}) + index({12, 85, -1, -1, -1, -1, -1, -1, -1, -1}),
         {}},
        {"a ^Z line at the end is an empty topic",
         ".topic A=0\na\n\x1A\n",
         header(112, 64) + topic({wrapping("a ")}) + topic({}) + index({12, -1, -1, -1, -1, -1, -1, -1, -1, -1}),
         {}},
        {"a ^Z as the last byte adds nothing",
         ".topic A=0\na\r\n\x1A",
         header(90, 42) + topic({wrapping("a ")}) + index({12, -1, -1, -1, -1, -1, -1, -1, -1, -1}),
         {}},
        {"long lines are cut to 255 bytes, comments too",
         ".topic A=0\n;" + std::string(299, '#') + "\n" + y255 + "zzz\n",
         header(344, 296) + topic({wrapping(y255 + " ")}) + index({12, -1, -1, -1, -1, -1, -1, -1, -1, -1}),
         {"line 2: line longer than 255 bytes, cut to its first 255",
          "line 3: line longer than 255 bytes, cut to its first 255"}},
    };
    for (const Case& c : cases) {
        const HelpCompileResult result = compileHelp(c.source);
        ASSERT_TRUE(result.ok) << c.what;
        EXPECT_EQ(result.file, c.expected) << c.what;
        EXPECT_EQ(result.messages, c.warnings) << c.what;
    }
}

TEST(HelpCompiler, WarnsOfNamesTheFrameworkWouldCut) {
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
    EXPECT_EQ(int32At(cut.file, 12 + 13 + 4 + 6 + 8 + 4), 1);  // the reference's target
}

TEST(HelpCompiler, RejectsBrokenSources) {
    // 257 lines of 254 bytes and a blank each fill a paragraph to 65535 bytes.
    std::string fullParagraph = ".topic T=0\n";
    for (int k = 0; k < 257; ++k) fullParagraph += std::string(254, 'x') + "\n";
    const std::string bigParagraph = fullParagraph + "x\n";
    for (const std::string& source :
         {std::string("before\n.topic T=0\nx\n"), std::string(".topic T=16380\nx\n"),
          std::string(".topic T=0\n{open\n"), std::string(".topic T=0, T\nx\n"),
          std::string(".topic A=3\nx\n.topic B=3\ny\n"), std::string(".topic\nx\n"), std::string(".topic T=x1\nx\n"),
          std::string(".topic T=0\n.other\n"), std::string("; nothing\n"), std::string(".topic T=0\n{}\n"),
          std::string("\x1A\nonly a nameless topic\n"), bigParagraph}) {
        const HelpCompileResult result = compileHelp(source);
        EXPECT_FALSE(result.ok) << source;
        EXPECT_FALSE(result.messages.empty()) << source;
    }
    EXPECT_TRUE(compileHelp(".topic T=16379\n" + std::string(255, 'x') + "\n").ok);
    EXPECT_TRUE(compileHelp(fullParagraph).ok);
}
