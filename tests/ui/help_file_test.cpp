/*
 * Checks how THelpFile reads help files from a stream or a path, both sound ones and ones damaged
 * byte by byte. Two lookups recur: readTopic gives null for a context it cannot read, while
 * getTopic answers the same context with the text of THelpTopic::missing. The damage tests load a
 * fixture into a string, overwrite or cut it at known offsets, and pass it to fromBytes. Being
 * opened and being valid are separate states, since a stream can be read in full and still hold no
 * usable index. Tests on the shared fixtures start with SKIP_WITHOUT_SHARED_FILES; the others do
 * without them.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "tests/support/shared_files.h"
#include "tests/support/test_files.h"
#include "ui/help_file.h"

namespace {

THelpFile fromBytes(const std::string& bytes) { return THelpFile(std::make_unique<std::istringstream>(bytes)); }

// Overwrites four bytes with v, lowest byte first, so -5 becomes FB FF FF FF. The string is not
// grown, so at + 3 must lie inside it.
void putInt32(std::string& file, size_t at, int32_t v) {
    for (int k = 0; k < 4; ++k) file[at + k] = static_cast<char>(static_cast<uint32_t>(v) >> (8 * k));
}

// Compares the text and the wrap flag of each paragraph. Cross references are left out, so two
// topics that differ only in those count as the same.
bool sameText(const THelpTopic& a, const THelpTopic& b) {
    if (a.paragraphs().size() != b.paragraphs().size()) return false;
    for (size_t k = 0; k < a.paragraphs().size(); ++k)
        if (a.paragraphs()[k].text != b.paragraphs()[k].text || a.paragraphs()[k].wrap != b.paragraphs()[k].wrap)
            return false;
    return true;
}

// The missing topic carries no mark of its own here; it is recognised by having the same text as a
// freshly made one.
bool isMissing(const THelpTopic& topic) { return sameText(topic, *THelpTopic::missing()); }

// rich.utf8.hlp: topic 0 at 12, its paragraph count at 25, its first
// paragraph size at 29, its reference count at 0x246 and first target at
// 0x24A, its closing bracket at 0x25C; the index at 0x3CC, slots from 0x3DB.
constexpr size_t richIndex = 0x3CC;
// An index starts with a tag byte, a bracket, a length byte and the ten letters of its type name,
// 13 bytes in all, then a two-byte slot count. The four-byte slots therefore begin 15 bytes in, at
// 0x3DB.
constexpr size_t richSlots = richIndex + 15;

}  // namespace

TEST(HelpFile, ReadsBothFieldWidthsAndEncodings) {
    SKIP_WITHOUT_SHARED_FILES();
    for (const char* name : {"minimal.utf8.hlp", "minimal.cp437.hlp", "rich.utf8.hlp", "demo16.hlp"}) {
        THelpFile help(
            std::make_unique<std::ifstream>(sharedFile(std::string("fixtures/help/") + name), std::ios::binary));
        EXPECT_TRUE(help.opened()) << name;
        EXPECT_TRUE(help.valid()) << name;
        EXPECT_TRUE(help.readTopic(0)) << name;
    }
    THelpFile utf8(std::make_unique<std::ifstream>(sharedFile("fixtures/help/minimal.utf8.hlp"), std::ios::binary));
    THelpFile cp437(std::make_unique<std::ifstream>(sharedFile("fixtures/help/minimal.cp437.hlp"), std::ios::binary));
    // The two fixtures hold the same text in different encodings, so once both are laid out at one
    // width their lines must agree exactly.
    auto a = utf8.getTopic(0), b = cp437.getTopic(0);
    a->setWidth(46), b->setWidth(46);
    ASSERT_EQ(a->numLines(), b->numLines());
    for (int i = 0; i < a->numLines(); ++i) EXPECT_EQ(a->getLine(i), b->getLine(i)) << i;
}

TEST(HelpFile, SixteenBitDemoFileHasAllItsTopics) {
    SKIP_WITHOUT_SHARED_FILES();
    THelpFile help(std::make_unique<std::ifstream>(sharedFile("fixtures/help/demo16.hlp"), std::ios::binary));
    ASSERT_TRUE(help.valid());
    EXPECT_EQ(help.indexSize(), 40);
    int topics = 0;
    for (int context = 0; context < help.indexSize(); ++context) {
        // Context 1 has a slot but no topic, which is why 40 slots give 39 topics.
        if (context == 1) {
            EXPECT_FALSE(help.readTopic(context));
            continue;
        }
        auto topic = help.readTopic(context);
        ASSERT_TRUE(topic) << context;
        EXPECT_FALSE(topic->paragraphs().empty()) << context;
        topic->setWidth(46);
        // Each reference must have a place in the laid-out text and a target inside the index. The
        // width is set first because the spots depend on the layout.
        for (int r = 0; r < topic->numRefs(); ++r) {
            EXPECT_TRUE(topic->refSpot(r)) << context;
            EXPECT_GE(topic->crossRef(r).target, 0) << context;
            EXPECT_LT(topic->crossRef(r).target, help.indexSize()) << context;
        }
        ++topics;
    }
    EXPECT_EQ(topics, 39);
}

TEST(HelpFile, LookupOutsideTheIndexIsTheMissingTopic) {
    SKIP_WITHOUT_SHARED_FILES();
    THelpFile help(std::make_unique<std::ifstream>(sharedFile("fixtures/help/rich.utf8.hlp"), std::ios::binary));
    // Negative contexts, contexts without a topic and contexts beyond the index are answered
    // alike. 100000 is more than the two-byte slot count could ever cover.
    for (int context : {-1, -100, 3, 9, 10, 100000}) {
        EXPECT_FALSE(help.readTopic(context)) << context;
        EXPECT_TRUE(isMissing(*help.getTopic(context))) << context;
    }
}

TEST(HelpFile, StreamThatDidNotOpenAndForeignFiles) {
    THelpFile absent(std::make_unique<std::ifstream>("/nonexistent/no-such-file.hlp", std::ios::binary));
    EXPECT_FALSE(absent.opened());
    EXPECT_TRUE(isMissing(*absent.getTopic(0)));

    // The 11-byte string needs its explicit length, as the literal contains zero bytes. It stops
    // one byte short of the 12-byte header, inside the index offset that starts at byte 8.
    for (const std::string& bytes : {std::string(), std::string("FBHF"), std::string("FBHF\0\0\0\0\x0c\0\0", 11),
                                     std::string("not a help file at all")}) {
        THelpFile foreign = fromBytes(bytes);
        EXPECT_TRUE(foreign.opened());
        EXPECT_FALSE(foreign.valid());
        EXPECT_TRUE(isMissing(*foreign.getTopic(0)));
    }
}

TEST(HelpFile, DamagedTopicsAndIndexEndInTheMissingTopic) {
    SKIP_WITHOUT_SHARED_FILES();
    const std::string rich = readFile(sharedFile("fixtures/help/rich.utf8.hlp"));
    struct Case {
        const char* name;
        size_t at;
        int32_t value;
        // True when the damage costs the whole index, so that the file is invalid and topic 1 is
        // lost along with topic 0. False when only topic 0 or its slot is hit.
        bool indexLost;
    };
    const Case cases[] = {
        {"huge paragraph count", 25, 0x7FFFFFFF, false},
        {"negative paragraph count", 25, -1, false},
        {"paragraph size past the end", 29, 0x7FFFFFFF, false},
        {"huge reference count", 0x246, 1000, false},
        {"negative reference count", 0x246, -7, false},
        {"slot past the end", richSlots, 0x7FFFFFF0, false},
        {"negative slot", richSlots, -5, false},
        {"slot zero", richSlots, 0, false},
        {"slot at the index itself", richSlots, static_cast<int32_t>(richIndex), false},
        {"slot inside a topic", richSlots, 40, false},
        {"index count past the end", richIndex + 13, 0x7FFF, true},
        {"index offset past the end", 8, 0x7FFFFFFF, true},
        {"negative index offset", 8, -1, true},
        {"index offset at a topic", 8, 12, true},
    };
    for (const Case& c : cases) {
        std::string damaged = rich;
        // This writes four bytes even where the field has two: the index count case stores 0x7FFF
        // in the count and zeros in the first half of slot 0. A count of 32767 would call for
        // 131068 bytes of slots.
        putInt32(damaged, c.at, c.value);
        THelpFile help = fromBytes(damaged);
        EXPECT_EQ(help.valid(), !c.indexLost) << c.name;
        EXPECT_FALSE(help.readTopic(0)) << c.name;
        EXPECT_TRUE(isMissing(*help.getTopic(0))) << c.name;
        // Damage to topic 0 leaves the others readable.
        EXPECT_EQ(static_cast<bool>(help.readTopic(1)), !c.indexLost) << c.name;
    }

    // A lost closing bracket, and an object tag other than "object follows"
    // (a back reference would point at an object never read).
    for (const auto& [at, byte] : {std::pair<size_t, char>{0x25C, 'x'}, {12, '\x01'}, {12, '\x00'}, {14, '\x09'}}) {
        std::string damaged = rich;
        // Offset 12 is the object tag of topic 0 and offset 14 the length of its type name, so 9
        // there no longer fits the ten letters of THelpTopic.
        damaged[at] = byte;
        THelpFile help = fromBytes(damaged);
        EXPECT_FALSE(help.readTopic(0)) << at;
        EXPECT_TRUE(help.readTopic(1)) << at;
    }

    // A 16-bit file whose first paragraph count is damaged.
    std::string demo = readFile(sharedFile("fixtures/help/demo16.hlp"));
    // Counts are two bytes wide in this file, so these two bytes make up the whole field, with all
    // its bits set.
    demo[25] = demo[26] = '\xFF';
    THelpFile help = fromBytes(demo);
    EXPECT_FALSE(help.readTopic(0));
    // Topic 2 serves as the undamaged neighbour because context 1 has no topic in this file.
    EXPECT_TRUE(help.readTopic(2));
}

TEST(HelpFile, NegativeReferenceTargetLeadsToTheMissingTopic) {
    SKIP_WITHOUT_SHARED_FILES();
    std::string rich = readFile(sharedFile("fixtures/help/rich.utf8.hlp"));
    // The topic itself still reads, and the target is kept as stored. It is the later lookup
    // through getTopic that turns -1 into the missing topic.
    putInt32(rich, 0x24A, -1);
    THelpFile help = fromBytes(rich);
    auto topic = help.readTopic(0);
    ASSERT_TRUE(topic);
    EXPECT_EQ(topic->crossRef(0).target, -1);
    EXPECT_TRUE(isMissing(*help.getTopic(topic->crossRef(0).target)));
}

TEST(HelpFile, ReferenceAtTheLowestOffsetHasNoSpot) {
    SKIP_WITHOUT_SHARED_FILES();
    std::string rich = readFile(sharedFile("fixtures/help/rich.utf8.hlp"));
    // A reference is a four-byte target, a four-byte offset and a one-byte length, so the first
    // offset lies at 0x24A + 4. Offsets count from one, and taking one from INT32_MIN would
    // overflow a signed 32-bit integer.
    putInt32(rich, 0x24E, INT32_MIN);
    THelpFile help = fromBytes(rich);
    auto topic = help.readTopic(0);
    ASSERT_TRUE(topic);
    topic->setWidth(46);
    ASSERT_EQ(topic->crossRef(0).offset, INT32_MIN);
    EXPECT_FALSE(topic->refSpot(0));
    EXPECT_TRUE(topic->refSpot(1));
}

TEST(HelpFile, TruncatedAtEveryByteGivesTheTopicOrTheMissingText) {
    SKIP_WITHOUT_SHARED_FILES();
    for (const char* name : {"rich.utf8.hlp", "demo16.hlp", "minimal.cp437.hlp"}) {
        const std::string whole = readFile(sharedFile(std::string("fixtures/help/") + name));
        THelpFile full = fromBytes(whole);
        for (size_t size = 0; size < whole.size(); ++size) {
            THelpFile cut = fromBytes(whole.substr(0, size));
            // The range reaches one context past each end of the full index, whatever index the
            // cut file still has.
            for (int context = -1; context <= full.indexSize(); ++context) {
                auto topic = cut.getTopic(context);
                ASSERT_TRUE(topic);
                // A cut file may lose a topic but must not invent or shorten one: whatever is not
                // the missing text has to match the same context of the whole file.
                if (!isMissing(*topic)) {
                    auto expected = full.readTopic(context);
                    ASSERT_TRUE(expected) << name << " at " << size;
                    ASSERT_TRUE(sameText(*topic, *expected)) << name << " at " << size;
                }
            }
        }
    }
}

TEST(HelpFile, EveryByteOverwrittenNeverBreaksTheReader) {
    SKIP_WITHOUT_SHARED_FILES();
    const std::string rich = readFile(sharedFile("fixtures/help/rich.utf8.hlp"));
    for (size_t at = 0; at < rich.size(); ++at) {
        // In the top byte of a little-endian number, 0xFF makes it negative and 0x7F makes it
        // huge, while 0x00 can shrink a count or end a name early.
        for (char byte : {'\x00', '\xFF', '\x7F'}) {
            std::string damaged = rich;
            damaged[at] = byte;
            THelpFile help = fromBytes(damaged);
            for (int context = -1; context <= 10; ++context) {
                auto topic = help.getTopic(context);
                ASSERT_TRUE(topic);
                topic->setWidth(46);
                // The spots are not checked, only computed, so that damaged offsets and lengths go
                // through the layout code as well.
                for (int r = 0; r < topic->numRefs(); ++r) topic->refSpot(r);
            }
        }
    }
}

// The help file is opened by name without waiting on it, and only a regular file of at most the bound
// is read: anything else, and a read that fails, is a file that did not open, and nothing is thrown.
TEST(HelpFile, FromAPathOnlyARegularFileWithinTheBoundOpens) {
    TempDir dir;
    const std::string built = ZEVLON7_BUILT_HELP;
    std::filesystem::create_symlink(built, dir / "link.hlp");
    std::filesystem::create_directory(dir / "folder.hlp");
    // Opening a fifo for reading normally blocks until a writer appears, and none does here, so a
    // waiting open would hang the test.
    ASSERT_EQ(mkfifo((dir / "fifo.hlp").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", dir / "zeros.hlp");
    // One file of exactly the bound and one a single byte over it pin the limit as inclusive.
    for (size_t size : {THelpFile::maxFileSize, THelpFile::maxFileSize + 1}) {
        const std::string name = dir / ("sparse-" + std::to_string(size) + ".hlp");
        writeFile(name, "");
        // Growing the file this way fills it with zeros without writing them out.
        std::filesystem::resize_file(name, size);
    }
    const struct {
        std::string path;
        bool opens;
    } cases[] = {
        {built, true},
        {dir / "link.hlp", true},
        {dir / ("sparse-" + std::to_string(THelpFile::maxFileSize) + ".hlp"), true},
        {dir / ("sparse-" + std::to_string(THelpFile::maxFileSize + 1) + ".hlp"), false},
        {dir / "missing.hlp", false},
        {dir / "folder.hlp", false},
        {dir / "fifo.hlp", false},
        {dir / "zeros.hlp", false},
        {"/proc/self/mem", false},  // a regular file whose first read fails
    };
    const THelpFile fromStream(std::make_unique<std::ifstream>(built, std::ios::binary));
    for (const auto& c : cases) {
        // A refused path still yields an object; the failure shows only in opened().
        std::unique_ptr<THelpFile> help = THelpFile::fromFile(c.path);
        ASSERT_TRUE(help) << c.path;
        EXPECT_EQ(help->opened(), c.opens) << c.path;
        // Only the built file is compared by content. The file of zeros at the bound has to open,
        // but nothing is said of its validity.
        if (c.path == built) {
            EXPECT_TRUE(help->valid());
            EXPECT_EQ(help->indexSize(), fromStream.indexSize());
            ASSERT_TRUE(help->readTopic(0));
            EXPECT_TRUE(sameText(*help->readTopic(0), *fromStream.readTopic(0)));
        }
    }
}

TEST(HelpFile, AStreamThatFailsOrThrowsOrRunsPastTheBoundDoesNotOpen) {
    TempDir dir;
    auto throwing = std::make_unique<std::ifstream>(dir.path(), std::ios::binary);
    // With badbit in the mask, a failing read throws instead of only setting the stream state.
    throwing->exceptions(std::ios::badbit);
    // An array rather than a braced list in the loop, because the elements of an initializer list
    // are const and could not be moved from.
    std::unique_ptr<std::istream> streams[] = {
        std::make_unique<std::ifstream>(dir.path(), std::ios::binary),  // a folder: reading it fails
        std::move(throwing),
        std::make_unique<std::istringstream>(std::string(THelpFile::maxFileSize + 1, 'x')),
    };
    for (auto& stream : streams) {
        // Declared outside the macro so that the object can still be examined after the
        // construction.
        std::unique_ptr<THelpFile> help;
        EXPECT_NO_THROW(help = std::make_unique<THelpFile>(std::move(stream)));
        ASSERT_TRUE(help);
        EXPECT_FALSE(help->opened());
        EXPECT_EQ(help->indexSize(), 0);
    }
}
