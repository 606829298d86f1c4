// The locale's encoding for typed characters and file names: UTF-8 unchanged, single-byte and
// multi-byte character sets through the converters, a locale that is not installed by its name.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <map>
#include <string>

#include "text/locale_codec.h"
#include "text/utf8.h"

namespace {
class LocaleCodec : public ::testing::Test {
protected:
    void SetUp() override {
        saved = std::setlocale(LC_ALL, nullptr);
        for (const char* v : {"LC_ALL", "LC_CTYPE", "LANG"})
            if (const char* value = std::getenv(v)) env[v] = value;
    }
    void TearDown() override {
        overrideLocaleEncoding({});
        std::setlocale(LC_ALL, saved.c_str());
        for (const char* v : {"LC_ALL", "LC_CTYPE", "LANG"}) {
            if (env.count(v)) setenv(v, env[v].c_str(), 1);
            else unsetenv(v);
        }
    }
    bool use(const char* locale) { return std::setlocale(LC_CTYPE, locale) != nullptr; }
    // The environment of a start with only LANG set.
    void environment(const char* lang) {
        unsetenv("LC_ALL");
        unsetenv("LC_CTYPE");
        setenv("LANG", lang, 1);
    }
    std::string saved;
    std::map<std::string, std::string> env;
};
}  // namespace

TEST_F(LocaleCodec, Utf8IsTheUtf8CodecUnchanged) {
    ASSERT_TRUE(use("C.UTF-8"));
    EXPECT_TRUE(localeEncodingIsUtf8());
    for (std::string bytes : {std::string("őrülés.dat"), std::string{'a', '\xF5', 'b'}, std::string("\xE6\x97")}) {
        EXPECT_EQ(fromLocale(bytes), fromUtf8(bytes));
        EXPECT_EQ(toLocale(fromLocale(bytes)), bytes);
    }
    EXPECT_EQ(decodeLocaleChar("\xC5\x91x").code, U'ő');
    EXPECT_EQ(decodeLocaleChar("\xC5\x91x").length, 2);
    EXPECT_EQ(decodeLocaleChar("\xE6\x97").length, -1);  // its last byte is still to come
    EXPECT_EQ(decodeLocaleChar("\xE0\xA0").length, -1);
    EXPECT_EQ(decodeLocaleChar("\xE0\x80").length, 0);  // no byte can complete an overlong form
    EXPECT_EQ(decodeLocaleChar("\xF5").length, 0);
}

TEST_F(LocaleCodec, ASingleByteSetDecodesEveryByteItHasAndKeepsTheOthers) {
    if (!use("hu_HU.ISO-8859-2")) GTEST_SKIP() << "hu_HU.ISO-8859-2 is not generated (scripts/setup does it)";
    EXPECT_FALSE(localeEncodingIsUtf8());
    EXPECT_EQ(fromLocale("\xF5r\xFCl\xE9s"), U"őrülés");
    EXPECT_EQ(toLocale(U"őŰáé"), "\xF5\xDB\xE1\xE9");
    // A control byte is kept, never shown as a control; a character the set lacks is a question mark.
    std::u32string odd = fromLocale("a\x85\x1b");
    EXPECT_EQ(odd, (std::u32string{U'a', escapedByte(0x85), escapedByte(0x1B)}));
    EXPECT_EQ(toLocale(odd), "a\x85\x1b");
    EXPECT_EQ(toLocale(U"日"), "?");
    EXPECT_EQ(decodeLocaleChar("\xFB").code, U'ű');
    EXPECT_EQ(decodeLocaleChar("\xFB").length, 1);
}

TEST_F(LocaleCodec, AMultiByteSetDecodesWholeCharactersAndWaitsForTheirRest) {
    if (!use("ja_JP.EUC-JP")) GTEST_SKIP() << "ja_JP.EUC-JP is not generated (scripts/setup does it)";
    EXPECT_EQ(fromLocale("\xC6\xFC\xCB\xDC.dat"), U"日本.dat");
    EXPECT_EQ(toLocale(U"日本"), "\xC6\xFC\xCB\xDC");
    EXPECT_EQ(toLocale(U"á"), "\x8F\xAB\xA1");  // a letter of the supplementary set, three bytes
    EXPECT_EQ(fromLocale("\x8F\xAB\xA1"), U"á");
    EXPECT_EQ(decodeLocaleChar("\xC6").length, -1);
    EXPECT_EQ(decodeLocaleChar("\xC6\xFC").code, U'日');
    EXPECT_EQ(decodeLocaleChar("\xFF").length, 0);
    std::u32string bad = fromLocale("x\xFF\xC6");
    EXPECT_EQ(bad, (std::u32string{U'x', escapedByte(0xFF), escapedByte(0xC6)}));
    EXPECT_EQ(toLocale(bad), "x\xFF\xC6");
}

TEST_F(LocaleCodec, ALocaleThatIsNotInstalledIsUsedWithTheEncodingItsNameGives) {
    environment("xx_YY.UTF-8");
    useEnvironmentLocale();
    EXPECT_TRUE(localeEncodingIsUtf8());
    EXPECT_EQ(decodeLocaleChar("\xC3\xA9").code, U'é');  // typed accents are letters, not dropped bytes

    environment("xx_YY.ISO-8859-2@euro");
    useEnvironmentLocale();
    EXPECT_EQ(localeEncoding(), "ISO-8859-2");
    EXPECT_EQ(decodeLocaleChar("\xF5").code, U'ő');
    EXPECT_EQ(toLocale(U"ő"), "\xF5");

    // No encoding in the name: the C locale's.
    environment("xx_YY");
    useEnvironmentLocale();
    EXPECT_FALSE(localeEncodingIsUtf8());
    EXPECT_EQ(decodeLocaleChar("\xF5").length, 0);
    // An installed one is taken as it is.
    environment("C.UTF-8");
    useEnvironmentLocale();
    EXPECT_TRUE(localeEncodingIsUtf8());
}
