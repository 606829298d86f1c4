#include "tools/help_compiler.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <optional>
#include <set>

#include "text/help_format.h"

namespace {

// The count of unnumbered topics starts here and each takes the count + 1, so
// the first one without "=N" is context 3, as in the framework's compiler.
constexpr int initialCount = 2;
constexpr size_t maxLineLength = 255;
constexpr char ctrlZ = '\x1A';
// "hc" and the name are padded to this width in the symbol file.
constexpr size_t symbolWidth = 22;

struct PendingRef {
    std::string topic;
    int offset;
    int length;
    int line;
};

struct Topic {
    std::vector<HelpParagraph> paragraphs;
    std::vector<PendingRef> refs;
};

// One line of the source as the framework's compiler reads it: at most 255 bytes, up to a NUL,
// without the CR that ends it.
struct SourceLine {
    std::string_view text;
    bool cut;    // the line was longer than 255 bytes
    bool ended;  // a line end follows it
};

SourceLine nextLine(std::string_view& source) {
    const size_t eol = source.find('\n');
    SourceLine line{source.substr(0, eol), false, eol != std::string_view::npos};
    source = line.ended ? source.substr(eol + 1) : std::string_view();
    // The CR of a CR LF belongs to the line end, not to the line's length.
    const bool crlf = line.ended && !line.text.empty() && line.text.back() == '\r';
    line.cut = line.text.size() - (crlf ? 1 : 0) > maxLineLength;
    line.text = line.text.substr(0, maxLineLength);
    line.text = line.text.substr(0, line.text.find('\0'));
    // Also a CR that the cut left as the last byte.
    if (!line.text.empty() && line.text.back() == '\r') line.text.remove_suffix(1);
    return line;
}

std::string lineMessage(int line, std::string_view text) {
    return "line " + std::to_string(line) + ": " + std::string(text);
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// On a topic line a CR ends a word as a blank does.
bool isTopicBlank(char c) { return isBlank(c) || c == '\r'; }

std::string_view trimmed(std::string_view s, bool (*blank)(char)) {
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// What follows ".topic" (blanks may stand after the dot, any case), or nothing for another line.
std::optional<std::string_view> topicArguments(std::string_view line) {
    constexpr std::string_view command = "topic";
    if (line.empty() || line.front() != '.') return std::nullopt;
    size_t at = 1;
    while (at < line.size() && isBlank(line[at])) ++at;
    if (line.size() - at < command.size()) return std::nullopt;
    for (size_t k = 0; k < command.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(line[at + k])) != command[k]) return std::nullopt;
    at += command.size();
    if (at < line.size() && !isTopicBlank(line[at])) return std::nullopt;
    return line.substr(at);
}

// The decimal digits of "=N", leading zeros and all; nothing when there are none or other bytes.
std::optional<int> contextNumber(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    int value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        // Past the highest context the exact value no longer matters.
        value = std::min(value * 10 + (c - '0'), helpformat::highestContext + 1);
    }
    return value;
}

// The framework's compiler keeps only the letters, digits and '_' of a name.
bool isPlainName(std::string_view name) {
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

class Compiler {
public:
    HelpCompileResult run(std::string_view source);

private:
    // Each returns the error that stops the compilation, if any.
    std::optional<std::string> readSource(std::string_view source);
    std::optional<std::string> sourceLine(std::string_view line, int lineNo);
    void startTopic();
    std::optional<std::string> topicLine(std::string_view args, int line);
    std::optional<std::string> fileUnder(std::string_view item, int line);
    std::optional<std::string> textLine(std::string_view text, int line);
    void endParagraph();
    size_t topicSize() const;
    std::string file();
    std::string symbols() const;

    std::vector<Topic> topics_;
    std::vector<helpformat::Filing> filings_;
    std::set<int> contexts_;
    std::map<std::string, int, std::less<>> names_;  // in byte order, as the symbol file lists them
    std::optional<HelpParagraph> paragraph_;
    int blankLines_ = 0;
    int count_ = initialCount;
    std::vector<std::string> messages_;
};

// Also what a ^Z line does: the topic it starts has no name and no index slot.
void Compiler::startTopic() {
    endParagraph();
    blankLines_ = 0;
    topics_.emplace_back();
}

std::optional<std::string> Compiler::topicLine(std::string_view args, int line) {
    startTopic();
    args = trimmed(args, isTopicBlank);
    if (args.empty()) return lineMessage(line, "topic without a name");
    while (!args.empty()) {
        const size_t comma = args.find(',');
        if (auto error = fileUnder(args.substr(0, comma), line)) return error;
        args = comma == std::string_view::npos ? std::string_view() : args.substr(comma + 1);
    }
    return std::nullopt;
}

// One "Name" or "Name=N" of a topic line.
std::optional<std::string> Compiler::fileUnder(std::string_view item, int line) {
    const size_t equals = item.find('=');
    const std::string_view name = trimmed(item.substr(0, equals), isTopicBlank);
    if (name.empty()) return lineMessage(line, "topic without a name");
    int context = count_ + 1;
    if (equals != std::string_view::npos) {
        const auto number = contextNumber(trimmed(item.substr(equals + 1), isTopicBlank));
        if (!number) return lineMessage(line, "bad context number for " + std::string(name));
        context = *number;
    }
    if (context > helpformat::highestContext)
        return lineMessage(line, "context number above 16379: " + std::string(name));
    if (names_.count(name)) return lineMessage(line, "topic name used twice: " + std::string(name));
    if (!contexts_.insert(context).second)
        return lineMessage(line, "context number used twice: " + std::to_string(context));
    if (!isPlainName(name))
        messages_.push_back(lineMessage(line, "topic name " + std::string(name) +
                                                  " holds more than letters, digits and _;"
                                                  " the framework's compiler would cut it"));
    names_.emplace(std::string(name), context);
    filings_.push_back({context, topics_.size() - 1});
    count_ = context;
    return std::nullopt;
}

size_t Compiler::topicSize() const {
    size_t size = 0;
    for (const HelpParagraph& p : topics_.back().paragraphs) size += p.text.size();
    return size;
}

void Compiler::endParagraph() {
    if (!paragraph_) return;
    topics_.back().paragraphs.push_back(std::move(*paragraph_));
    paragraph_.reset();
}

std::optional<std::string> Compiler::textLine(std::string_view text, int line) {
    const bool wrap = text.front() != ' ';
    if (paragraph_ && paragraph_->wrap != wrap) endParagraph();
    if (!paragraph_) {
        paragraph_ = HelpParagraph{std::string(blankLines_, '\n'), wrap};
        blankLines_ = 0;
    }
    std::string& out = paragraph_->text;
    const size_t before = topicSize();
    for (size_t k = 0; k < text.size(); ++k) {
        if (text[k] == '{' && k + 1 < text.size() && text[k + 1] == '{') {
            out += '{';
            ++k;
            continue;
        }
        if (text[k] != '{') {
            out += text[k];
            continue;
        }
        std::string shown, topic;
        bool inAlias = false;
        size_t j = k + 1;
        for (;; ++j) {
            if (j >= text.size()) return lineMessage(line, "cross reference without its closing brace");
            const char c = text[j];
            const bool doubled = j + 1 < text.size() && text[j + 1] == c;
            if (c == '}' && !doubled) break;
            if (c == ':' && !doubled && !inAlias) {
                inAlias = true;
                continue;
            }
            if ((c == '}' || c == ':') && doubled) ++j;
            (inAlias ? topic : shown) += c;
        }
        if (!inAlias) topic = shown;
        // Lines are at most 255 bytes, so the text always fits the reference's length byte.
        if (shown.empty()) return lineMessage(line, "cross reference without text");
        topics_.back().refs.push_back({std::string(trimmed(topic, isBlank)), static_cast<int>(before + out.size() + 1),
                                       static_cast<int>(shown.size()), line});
        // Non-breaking blanks keep the highlighted text on one line.
        std::replace(shown.begin(), shown.end(), ' ', '\xFF');
        out += shown;
        k = j;
    }
    out += wrap ? ' ' : '\n';
    if (out.size() > helpformat::maxParagraphSize) return lineMessage(line, "paragraph longer than 65535 bytes");
    return std::nullopt;
}

std::string Compiler::file() {
    std::vector<helpformat::Topic> topics;
    for (Topic& topic : topics_) {
        std::vector<HelpCrossRef> refs;
        for (const PendingRef& ref : topic.refs) {
            const auto found = names_.find(ref.topic);
            if (found == names_.end())
                messages_.push_back(lineMessage(ref.line, "unknown topic in cross reference: " + ref.topic));
            refs.push_back({found != names_.end() ? found->second : helpformat::noTopic, ref.offset, ref.length});
        }
        topics.push_back({std::move(topic.paragraphs), std::move(refs)});
    }
    return helpformat::encode(topics, filings_);
}

std::string Compiler::symbols() const {
    std::string out = "const int\n";
    size_t left = names_.size();
    for (const auto& [name, context] : names_) {
        std::string symbol = "hc" + name;
        if (symbol.size() < symbolWidth) symbol.resize(symbolWidth, ' ');
        out += "  " + symbol + " = " + std::to_string(context) + (--left > 0 ? ",\n" : ";\n");
    }
    return out;
}

std::optional<std::string> Compiler::sourceLine(std::string_view line, int lineNo) {
    if (!line.empty() && line.front() == ctrlZ) {
        startTopic();
        return std::nullopt;
    }
    if (!line.empty() && line.front() == ';') return std::nullopt;
    if (auto args = topicArguments(line)) return topicLine(*args, lineNo);
    if (line.empty()) {
        endParagraph();
        if (!topics_.empty()) ++blankLines_;
        return std::nullopt;
    }
    if (topics_.empty()) return lineMessage(lineNo, "text before the first topic");
    if (line.front() == '.') return lineMessage(lineNo, "unknown command");
    return textLine(line, lineNo);
}

std::optional<std::string> Compiler::readSource(std::string_view source) {
    for (int lineNo = 1; !source.empty(); ++lineNo) {
        const SourceLine line = nextLine(source);
        if (line.cut) messages_.push_back(lineMessage(lineNo, "line longer than 255 bytes, cut to its first 255"));
        // The usual DOS ending: a last ^Z line without a line end adds nothing, whatever follows the ^Z.
        if (!line.ended && !line.text.empty() && line.text.front() == ctrlZ) break;
        if (auto error = sourceLine(line.text, lineNo)) return error;
    }
    endParagraph();
    if (filings_.empty()) return "no topic in the source";
    return std::nullopt;
}

HelpCompileResult Compiler::run(std::string_view source) {
    HelpCompileResult result;
    if (auto error = readSource(source)) {
        messages_.push_back(std::move(*error));
    } else {
        result.file = file();
        result.symbols = symbols();
        result.ok = true;
    }
    result.messages = std::move(messages_);
    return result;
}

}  // namespace

HelpCompileResult compileHelp(std::string_view source) { return Compiler().run(source); }
