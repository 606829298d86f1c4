#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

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

TEST(HelpCompiler, ExecutableWritesTheFileAndFailsOnBadSource) {
    SKIP_WITHOUT_SHARED_FILES();
    TempDir dir;
    const std::string out = dir.file("out.hlp");
    const std::string cmd = std::string(HELPC_PATH) + " " + sharedFile("fixtures/help/rich.utf8.txt") + " " + out;
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(readFile(out), readFile(sharedFile("fixtures/help/rich.utf8.hlp")));

    const std::string bad = dir.file("bad.txt");
    std::ofstream(bad) << "text before any topic\n";
    const std::string badOut = dir.file("bad.hlp");
    EXPECT_NE(std::system((std::string(HELPC_PATH) + " " + bad + " " + badOut + " 2>/dev/null").c_str()), 0);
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

    // Without any number the count starts at 2.
    const std::string unnumbered = compiled(".topic First\nx\n");
    EXPECT_EQ(slot(unnumbered, 2), 12);
    EXPECT_EQ(slot(unnumbered, 0), -1);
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

TEST(HelpCompiler, CtrlZLineEndsTheSourceWithAnUnindexedEmptyTopic) {
    const std::string plain = compiled(".topic T=0\nx\n");
    const std::string dos = compiled(".topic T=0\nx\n\x1A\nignored\n");
    ASSERT_EQ(dos.size(), plain.size() + 22);
    EXPECT_EQ(dos.substr(plain.size() - 56, 22), std::string("\x02[\x0aTHelpTopic\0\0\0\0\0\0\0\0]", 22));
    EXPECT_EQ(slot(dos, 0), 12);
}

TEST(HelpCompiler, RejectsBrokenSources) {
    const std::string longLine = ".topic T=0\n" + std::string(256, 'x') + "\n";
    for (const std::string& source :
         {std::string("before\n.topic T=0\nx\n"), std::string(".topic T=16380\nx\n"),
          std::string(".topic T=0\n{open\n"), std::string(".topic T=0, T\nx\n"),
          std::string(".topic A=3\nx\n.topic B=3\ny\n"), std::string(".topic\nx\n"), std::string(".topic T=x1\nx\n"),
          std::string(".topic T=0\n.other\n"), std::string("; nothing\n"), longLine}) {
        const HelpCompileResult result = compileHelp(source);
        EXPECT_FALSE(result.ok) << source;
        EXPECT_FALSE(result.messages.empty()) << source;
    }
    EXPECT_TRUE(compileHelp(".topic T=16379\n" + std::string(255, 'x') + "\n").ok);
}
