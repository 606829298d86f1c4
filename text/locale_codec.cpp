#include "text/locale_codec.h"

#include <iconv.h>
#include <langinfo.h>

#include <array>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "text/utf8.h"

namespace {
bool overridden = false;
std::string overrideCodeset;

bool namesUtf8(std::string_view codeset) {
    std::string n;
    for (char c : codeset)
        if (c != '-' && c != '_') n += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return n == "utf8";
}

// A control character from outside is shown as a byte that does not decode: it never reaches the
// terminal as a control.
bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

constexpr char32_t noCharacter = 0xFFFFFFFF;

// The converters of one encoding. A single-byte encoding is decoded from a table, so that a huge
// directory is listed and searched as fast as in UTF-8.
struct Converter {
    std::string codeset;
    bool utf8 = true;
    bool singleByte = true;
    std::array<char32_t, 256> table{};
    std::unordered_map<char32_t, unsigned char> reverse;
    iconv_t decoder = iconv_t(-1), encoder = iconv_t(-1);

    ~Converter() { close(); }
    void close() {
        if (decoder != iconv_t(-1)) iconv_close(decoder);
        if (encoder != iconv_t(-1)) iconv_close(encoder);
        decoder = encoder = iconv_t(-1);
    }

    // One character from the start of `bytes` through the converter.
    LocaleChar convertOne(std::string_view bytes) const {
        iconv(decoder, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(bytes.data());
        size_t inLeft = bytes.size();
        unsigned char out[4];
        char* outPtr = reinterpret_cast<char*>(out);
        size_t outLeft = sizeof out;
        size_t r = iconv(decoder, &in, &inLeft, &outPtr, &outLeft);
        size_t used = bytes.size() - inLeft;
        if (outLeft == 0 && used > 0) {
            char32_t code = char32_t(out[0]) | char32_t(out[1]) << 8 | char32_t(out[2]) << 16 | char32_t(out[3]) << 24;
            return {code, int(used)};
        }
        if (r == size_t(-1) && errno == EINVAL) return {0, -1};
        return {0, 0};
    }

    void open(const std::string& name) {
        close();
        codeset = name;
        utf8 = namesUtf8(name);
        singleByte = true;
        reverse.clear();
        table.fill(noCharacter);
        for (int b = 0; b < 0x80; ++b) table[size_t(b)] = char32_t(b);
        if (utf8) return;
        decoder = iconv_open("UTF-32LE", name.c_str());
        encoder = iconv_open(name.c_str(), "UTF-32LE");
        // An encoding the converters do not know is taken as ASCII.
        if (decoder == iconv_t(-1) || encoder == iconv_t(-1)) {
            close();
            return;
        }
        for (int b = 0; b < 256; ++b) {
            const char byte = char(b);
            LocaleChar c = convertOne(std::string_view(&byte, 1));
            if (c.length == -1) singleByte = false;
            table[size_t(b)] = c.length == 1 ? c.code : noCharacter;
        }
        if (singleByte)
            for (int b = 0; b < 256; ++b)
                if (table[size_t(b)] != noCharacter) reverse.emplace(table[size_t(b)], (unsigned char)b);
    }

    std::string encode(char32_t c) const {
        if (singleByte) {
            auto it = reverse.find(c);
            return it == reverse.end() ? std::string("?") : std::string(1, char(it->second));
        }
        iconv(encoder, nullptr, nullptr, nullptr, nullptr);
        unsigned char in[4] = {(unsigned char)c, (unsigned char)(c >> 8), (unsigned char)(c >> 16),
                               (unsigned char)(c >> 24)};
        char* inPtr = reinterpret_cast<char*>(in);
        size_t inLeft = sizeof in;
        char out[16];
        char* outPtr = out;
        size_t outLeft = sizeof out;
        if (iconv(encoder, &inPtr, &inLeft, &outPtr, &outLeft) == size_t(-1)) return "?";
        // A stateful encoding ends back in its initial state.
        iconv(encoder, nullptr, nullptr, &outPtr, &outLeft);
        return std::string(out, sizeof out - outLeft);
    }
};

// The converters of the encoding in use; looked at for every character, so the name is compared
// without being copied.
Converter& converter() {
    static Converter c;
    const char* codeset = overridden ? overrideCodeset.c_str() : nl_langinfo(CODESET);
    if (c.codeset != codeset) c.open(codeset);
    return c;
}

// The locale name that the environment gives LC_CTYPE.
std::string environmentCtype() {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"})
        if (const char* v = std::getenv(variable); v && *v) return v;
    return {};
}

// The encoding a locale's name carries: what follows the dot, up to a modifier.
std::string codesetOf(std::string_view name) {
    size_t dot = name.find('.');
    if (dot == std::string_view::npos) return {};
    std::string_view rest = name.substr(dot + 1);
    return std::string(rest.substr(0, rest.find('@')));
}
}  // namespace

void useEnvironmentLocale() {
    overrideLocaleEncoding({});
    if (std::setlocale(LC_ALL, "")) return;
    // Some category names a locale that is not installed: each that is installed is taken.
    for (int category : {LC_COLLATE, LC_MESSAGES, LC_MONETARY, LC_TIME}) std::setlocale(category, "");
    if (std::setlocale(LC_CTYPE, "")) return;
    std::setlocale(LC_CTYPE, "C");
    std::string codeset = codesetOf(environmentCtype());
    if (codeset.empty()) return;
    if (namesUtf8(codeset) && std::setlocale(LC_CTYPE, "C.UTF-8")) return;
    overrideLocaleEncoding(codeset);
}

void overrideLocaleEncoding(std::string_view codeset) {
    overridden = !codeset.empty();
    overrideCodeset = std::string(codeset);
}

std::string localeEncoding() { return overridden ? overrideCodeset : std::string(nl_langinfo(CODESET)); }

bool localeEncodingIsUtf8() { return converter().utf8; }

LocaleChar decodeLocaleChar(std::string_view bytes) {
    if (bytes.empty()) return {0, -1};
    const Converter& c = converter();
    if (c.utf8) {
        Utf8Char u = decodeUtf8(bytes);
        if (u.length > 0) return {u.code, u.length};
        // A sequence cut short by the end of what came so far may still be completed: it is when the
        // smallest bytes that can follow make it well-formed.
        unsigned char lead = (unsigned char)bytes[0];
        size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                        : lead >= 0xE0 && lead <= 0xEF ? 3
                        : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                       : 0;
        if (bytes.size() >= length) return {0, 0};
        std::string probe(bytes);
        while (probe.size() < length)
            probe += char(probe.size() > 1 ? 0x80 : lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80);
        return decodeUtf8(probe).length > 0 ? LocaleChar{0, -1} : LocaleChar{0, 0};
    }
    char32_t code = c.table[(unsigned char)bytes[0]];
    if (c.singleByte || (unsigned char)bytes[0] < 0x80)
        return code == noCharacter ? LocaleChar{0, 0} : LocaleChar{code, 1};
    return c.convertOne(bytes);
}

std::u32string fromLocale(std::string_view bytes) {
    const Converter& c = converter();
    if (c.utf8) return fromUtf8(bytes);
    std::u32string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        LocaleChar ch =
            c.singleByte ? LocaleChar{c.table[(unsigned char)bytes[i]], 1} : decodeLocaleChar(bytes.substr(i));
        if (ch.length <= 0 || ch.code == noCharacter || isControl(ch.code)) {
            out += escapedByte((unsigned char)bytes[i]);
            ++i;
            continue;
        }
        out += ch.code;
        i += size_t(ch.length);
    }
    return out;
}

std::string toLocale(std::u32string_view text) {
    const Converter& c = converter();
    if (c.utf8) return toUtf8(text);
    std::string out;
    out.reserve(text.size());
    for (char32_t ch : text) {
        if (isEscapedByte(ch) || ch < 0x80) out += toUtf8(ch);
        else out += c.encode(ch);
    }
    return out;
}
