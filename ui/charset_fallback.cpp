#include "ui/charset_fallback.h"

#include <langinfo.h>

#include <climits>
#include <cwchar>
#include <string_view>

#include "ui/text.h"

namespace {
struct Fallback {
    std::u32string_view from;
    char to;
};

// Frame lines (double and heavy ones as single ones), shades, blocks, arrows and bullets, and the
// signs the VT100 set has: each to the letter of that set that looks most like it.
constexpr Fallback lineDrawing[] = {
    {U"─━═", 'q'},   {U"│┃║↕", 'x'},  {U"┌┏╒╓╔", 'l'}, {U"┐┓╕╖╗", 'k'}, {U"└┗╘╙╚", 'm'}, {U"┘┛╛╜╝", 'j'},
    {U"├┣╞╟╠", 't'}, {U"┤┫╡╢╣", 'u'}, {U"┬┳╤╥╦", 'w'}, {U"┴┻╧╨╩", 'v'}, {U"┼╋╪╫╬", 'n'}, {U"░▒▓", 'a'},
    {U"█", '0'},     {U"▀", 'o'},     {U"▄", 's'},     {U"■◆♦", '`'},   {U"•·∙", '~'},   {U"↑▲", '-'},
    {U"↓▼", '.'},    {U"→►", '+'},    {U"←◄", ','},    {U"°", 'f'},     {U"±", 'g'},     {U"≤", 'y'},
    {U"≥", 'z'},     {U"π", '{'},     {U"≠", '|'},     {U"£", '}'},
};

// Signs with a look-alike in ASCII.
constexpr Fallback lookAlikes[] = {
    {U"«", '<'}, {U"»", '>'}, {U"▌▐\u00A0", ' '}, {U"×", 'x'}, {U"÷", '/'}, {U"‘’", '\''}, {U"“”", '"'}, {U"–—", '-'},
};

// The letters U+00C0 to U+017F without their accents.
constexpr std::string_view unaccented =
    "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYTsaaaaaaaceeeeiiiidnooooo/ouuuuyty"
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIiIiJjKkkLlLlLlL"
    "lLlNnNnNnnNnOoOoOoOoRrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";
constexpr char32_t firstAccented = 0xC0;
}  // namespace

TGlyph fallbackGlyph(char32_t c, const std::function<bool(char32_t)>& inCharset) {
    if (c < 0x80 || inCharset(c)) return {TGlyph::character, c};
    for (const Fallback& f : lineDrawing)
        if (f.from.find(c) != std::u32string_view::npos) return {TGlyph::lineDrawing, char32_t(f.to)};
    for (const Fallback& f : lookAlikes)
        if (f.from.find(c) != std::u32string_view::npos) return {TGlyph::character, char32_t(f.to)};
    if (c >= firstAccented && c < firstAccented + unaccented.size())
        return {TGlyph::character, char32_t(unaccented[c - firstAccented])};
    return {TGlyph::character, U'?'};
}

bool localeIsUtf8() {
    std::string_view set = nl_langinfo(CODESET);
    return set == "UTF-8" || set == "utf-8" || set == "UTF8" || set == "utf8";
}

bool localeHas(char32_t c) {
    char out[MB_LEN_MAX];
    std::mbstate_t st{};
    return std::wcrtomb(out, wchar_t(c), &st) != size_t(-1);
}

bool localeDrawsInItsCells(char32_t c) { return localeHas(c) && wcwidth(wchar_t(c)) == charWidth(c); }
