// How the screen's characters are shown in a locale whose character set lacks some of them.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "tests/support/requirements.h"
#include "ui/charset_fallback.h"
#include "ui/text.h"

// Found by the test framework beside TGlyph, in the global namespace.
static void PrintTo(const TGlyph& g, std::ostream* os) {
    *os << (g.kind == TGlyph::lineDrawing ? "line drawing '" : "character '") << toUtf8(g.ch) << "'";
}

namespace {
// Expected value for a glyph drawn through the terminal's line-drawing set, where an ASCII code
// picks the shape: 'q' there is the horizontal line, 'x' the vertical one.
TGlyph line(char c) { return {TGlyph::lineDrawing, char32_t(c)}; }
TGlyph shown(char32_t c) { return {TGlyph::character, c}; }

// Switches LC_CTYPE for the length of a scope. The locale belongs to the whole process, so the
// checks that depend on it must run while the object lives, and nested objects must end in reverse
// order, as block scope makes them.
class Locale {
public:
    // A null name only asks for the current locale. The answer is copied into a string because a
    // later setlocale may overwrite the buffer it points to.
    explicit Locale(const char* name) : saved(std::setlocale(LC_CTYPE, nullptr)) {
        // On failure setlocale returns null and changes nothing, so a test must look at ok before
        // it relies on the locale.
        ok = std::setlocale(LC_CTYPE, name) != nullptr;
    }
    ~Locale() { std::setlocale(LC_CTYPE, saved.c_str()); }
    bool ok = false;

private:
    std::string saved;
};
}  // namespace

TEST(CharsetFallback, WithoutTheCharactersFramesShadesAndArrowsComeFromTheLineDrawingSet) {
    // Refuses even ASCII, so the 'A' and '~' rows show that a plain character comes back as itself
    // whatever the predicate says.
    auto asciiOnly = [](char32_t) { return false; };
    const std::pair<char32_t, TGlyph> cases[] = {
        // frames: double lines as single ones
        {U'─', line('q')},
        {U'│', line('x')},
        {U'┌', line('l')},
        {U'┐', line('k')},
        {U'└', line('m')},
        {U'┘', line('j')},
        {U'├', line('t')},
        {U'┤', line('u')},
        {U'═', line('q')},
        {U'║', line('x')},
        {U'╔', line('l')},
        {U'╗', line('k')},
        {U'╚', line('m')},
        {U'╝', line('j')},
        // shades and blocks: the desktop, button shadows, scroll bars
        {U'░', line('a')},
        {U'▒', line('a')},
        {U'▓', line('a')},
        {U'█', line('0')},
        {U'▀', line('o')},
        {U'▄', line('s')},
        // icons, marks and arrows
        {U'■', line('`')},
        {U'•', line('~')},
        {U'↑', line('-')},
        {U'▲', line('-')},
        {U'↓', line('.')},
        {U'▼', line('.')},
        {U'►', line('+')},
        {U'→', line('+')},
        {U'◄', line(',')},
        {U'←', line(',')},
        {U'↕', line('x')},
        // ASCII look-alikes, unaccented letters, and the rest
        {U'»', shown('>')},
        {U'«', shown('<')},
        {U'▐', shown(' ')},
        {U'▌', shown(' ')},
        {U'\u00A0', shown(' ')},
        {U'á', shown('a')},
        {U'é', shown('e')},
        {U'í', shown('i')},
        {U'ó', shown('o')},
        {U'ö', shown('o')},
        {U'ő', shown('o')},
        {U'ú', shown('u')},
        {U'ü', shown('u')},
        {U'ű', shown('u')},
        {U'Á', shown('A')},
        {U'Ö', shown('O')},
        {U'Ő', shown('O')},
        {U'Ű', shown('U')},
        {U'ñ', shown('n')},
        {U'Ł', shown('L')},
        {U'ž', shown('z')},
        {U'ß', shown('s')},
        {U'日', shown('?')},
        {U'☺', shown('?')},
        {U'A', shown('A')},
        {U'~', shown('~')},
    };
    for (const auto& [c, glyph] : cases) EXPECT_EQ(fallbackGlyph(c, asciiOnly), glyph) << toUtf8(c);
}

TEST(CharsetFallback, ACharacterTheLocaleHasIsShownAsItIs) {
    {
        // The inner block puts the former locale back before the next one is set.
        Locale utf8("C.UTF-8");
        ASSERT_TRUE(utf8.ok);
        EXPECT_TRUE(localeIsUtf8());
    }
    {
        // The C standard guarantees this locale, so ok needs no check.
        Locale c("C");
        EXPECT_FALSE(localeIsUtf8());
        for (char32_t ch : std::u32string(U"éöő▓═")) EXPECT_FALSE(localeHas(ch)) << toUtf8(ch);
        EXPECT_EQ(fallbackGlyph(U'é', localeHas), shown('e'));
        EXPECT_EQ(fallbackGlyph(U'═', localeHas), line('q'));
    }
    requireLocale("hu_HU.ISO-8859-2");
    Locale latin2("hu_HU.ISO-8859-2");
    ASSERT_TRUE(latin2.ok);
    EXPECT_FALSE(localeIsUtf8());
    // Every letter of the Hungarian alphabet is in the set; frames and shades are not.
    for (char32_t ch : std::u32string(U"áéíóöőúüűÁÉÍÓÖŐÚÜŰäß°"))
        EXPECT_EQ(fallbackGlyph(ch, localeHas), shown(ch)) << toUtf8(ch);
    // Latin-2 has no ñ, so the plain letter stands in, while the accented letters above pass
    // unchanged.
    EXPECT_EQ(fallbackGlyph(U'ñ', localeHas), shown('n'));
    EXPECT_EQ(fallbackGlyph(U'▓', localeHas), line('a'));
    EXPECT_EQ(fallbackGlyph(U'╔', localeHas), line('l'));
}

TEST(CharsetFallback, ACharacterTheLocaleDrawsWiderThanItsCellIsShownByItsStandIn) {
    Locale japanese("ja_JP.EUC-JP");
    if (!japanese.ok) GTEST_SKIP() << "ja_JP.EUC-JP is not generated (scripts/setup does it)";
    // EUC-JP has the accented letters, the frames and the square, but draws them two columns wide.
    for (char32_t c : std::u32string(U"áöő■─│↑")) EXPECT_FALSE(localeDrawsInItsCells(c)) << toUtf8(c);
    // 本 is two columns wide by nature, so drawing it in two still fits its cells.
    for (char32_t c : std::u32string(U"aZ09本")) EXPECT_TRUE(localeDrawsInItsCells(c)) << toUtf8(c);
    EXPECT_EQ(fallbackGlyph(U'á', localeDrawsInItsCells), shown(U'a'));
    EXPECT_EQ(fallbackGlyph(U'─', localeDrawsInItsCells), line('q'));
    EXPECT_EQ(fallbackGlyph(U'■', localeDrawsInItsCells), line('`'));
    // Set while the Japanese locale is still active, so its destructor first returns to that one,
    // and the outer object then restores the original.
    Locale latin2("hu_HU.ISO-8859-2");
    // A plain return keeps the EUC-JP checks above as a pass; a skip would mark the whole test as
    // skipped.
    if (!latin2.ok) return;
    EXPECT_TRUE(localeDrawsInItsCells(U'ő'));
    // Latin-2 lacks the square altogether, so the predicate is false for a missing character as
    // well as for one drawn too wide.
    EXPECT_FALSE(localeDrawsInItsCells(U'■'));
}
