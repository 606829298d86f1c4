// The one encoder of help files: the layout of the framework's compiler, and what the reader reads back.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/shared_files.h"
#include "tests/support/test_files.h"
#include "text/help_format.h"
#include "ui/help_file.h"

namespace {

using std::string_literals::operator""s;

THelpFile reader(const std::string& bytes) { return THelpFile(std::make_unique<std::istringstream>(bytes)); }

bool sameTopic(const THelpTopic& read, const helpformat::Topic& written) {
    if (read.paragraphs().size() != written.paragraphs.size() || read.numRefs() != int(written.refs.size()))
        return false;
    for (size_t k = 0; k < written.paragraphs.size(); ++k)
        if (read.paragraphs()[k].text != written.paragraphs[k].text ||
            read.paragraphs()[k].wrap != written.paragraphs[k].wrap)
            return false;
    for (int k = 0; k < read.numRefs(); ++k) {
        const HelpCrossRef &a = read.crossRef(k), &b = written.refs[size_t(k)];
        if (a.target != b.target || a.offset != b.offset || a.length != b.length) return false;
    }
    return true;
}

}  // namespace

// Written out by hand, so that a fault of the encoder cannot hide in a test built on it.
TEST(HelpFormat, EncodesTheHeaderTopicsAndIndexFieldByField) {
    // The second topic, empty, is filed under no context, as after a ^Z line.
    const std::vector<helpformat::Topic> topics = {{{{"ab ", true}}, {{0, 1, 2}}}, {}};
    const std::string expected = "FBHF"s + "\xA2\0\0\0"s + "\x4A\0\0\0"s +     // 170 bytes less 8; the index at 74
                                 "\x02[\x0aTHelpTopic"s +                      // topic 0 at 12
                                 "\x01\0\0\0"s +                               // one paragraph
                                 "\x03\0"s + "\x01\0\0\0"s + "ab " +           // of 3 bytes, wrapped
                                 "\x01\0\0\0"s +                               // one reference
                                 "\0\0\0\0"s + "\x01\0\0\0"s + "\x02" + "]" +  // to context 0, at 1, 2 bytes
                                 "\x02[\x0aTHelpTopic"s + "\0\0\0\0"s + "\0\0\0\0"s + "]" +  // 22 bytes at 52
                                 "\x02[\x0aTHelpIndex"s + "\x14\0"s +  // 20 slots, for contexts up to 11
                                 "\x0c\0\0\0"s + std::string(10 * 4, '\xFF') + "\x0c\0\0\0"s +
                                 std::string(8 * 4, '\xFF') + "]";
    const std::string file = helpformat::encode(topics, {{0, 0}, {11, 0}});
    EXPECT_EQ(file, expected);

    THelpFile read = reader(file);
    ASSERT_TRUE(read.valid());
    EXPECT_EQ(read.indexSize(), 20);
    for (int context : {0, 11}) {
        auto topic = read.readTopic(context);
        ASSERT_TRUE(topic) << context;
        EXPECT_TRUE(sameTopic(*topic, topics[0])) << context;
    }
    EXPECT_FALSE(read.readTopic(1));
}

// Read back and written again, the framework compiler's own files come out byte for byte.
TEST(HelpFormat, TheFrameworkFilesReadAndEncodedAgainAreTheSameBytes) {
    SKIP_WITHOUT_SHARED_FILES();
    for (const char* name : {"minimal.utf8.hlp", "minimal.cp437.hlp", "rich.utf8.hlp"}) {
        const std::string bytes = readFile(sharedFile(std::string("fixtures/help/") + name));
        THelpFile read = reader(bytes);
        ASSERT_TRUE(read.valid()) << name;
        // Each of these files has one topic for each context, in the order of the contexts.
        std::vector<helpformat::Topic> topics;
        std::vector<helpformat::Filing> filings;
        for (int context = 0; context < read.indexSize(); ++context) {
            auto topic = read.readTopic(context);
            if (!topic) continue;
            std::vector<HelpCrossRef> refs;
            for (int k = 0; k < topic->numRefs(); ++k) refs.push_back(topic->crossRef(k));
            filings.push_back({context, topics.size()});
            topics.push_back({topic->paragraphs(), refs});
        }
        EXPECT_EQ(helpformat::encode(topics, filings), bytes) << name;
    }
}
