#include "tools/help_compiler.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <optional>

namespace {

// The count of unnumbered topics starts here and each takes the count + 1, so
// the first one without "=N" is context 3, as in the framework's compiler.
constexpr int initialCount = 2;
// Keeps the slot array of the index within one 64 KB segment.
constexpr int highestContext = 16379;
constexpr size_t maxLineLength = 255;
constexpr size_t maxParagraphSize = 0xFFFF;
constexpr char ctrlZ = '\x1A';
// "hc" and the name are padded to this width in the symbol file.
constexpr size_t symbolWidth = 23;

struct PendingRef {
    std::string topic;
    int offset;
    int length;
    int line;
};

struct Paragraph {
    std::string text;
    bool wrap;
};

struct Topic {
    std::vector<Paragraph> paragraphs;
    std::vector<PendingRef> refs;
};

void putInt(std::string& out, uint32_t v, int width) {
    for (int k = 0; k < width; ++k) out += static_cast<char>((v >> (8 * k)) & 0xFF);
}

void putObjectStart(std::string& out, std::string_view name) {
    out += '\x02';
    out += '[';
    out += static_cast<char>(name.size());
    out += name;
}

std::string lineMessage(int line, std::string_view text) {
    return "line " + std::to_string(line) + ": " + std::string(text);
}

bool isTopicCommand(std::string_view line) {
    constexpr std::string_view command = ".topic";
    if (line.size() < command.size()) return false;
    for (size_t k = 0; k < command.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(line[k])) != command[k]) return false;
    return line.size() == command.size() || line[command.size()] == ' ' || line[command.size()] == '\t';
}

// The framework's compiler keeps only the letters, digits and '_' of a name.
bool isPlainName(std::string_view name) {
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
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
    std::optional<std::string> textLine(std::string_view text, int line);
    void endParagraph();
    size_t topicSize() const;
    std::string emit();
    std::string symbols() const;

    std::vector<Topic> topics_;
    std::vector<std::pair<int, size_t>> contexts_;  // context, topic index
    std::map<std::string, int, std::less<>> names_;
    std::vector<std::pair<std::string, int>> symbols_;  // name, context in source order
    std::optional<Paragraph> paragraph_;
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
    args = trim(args);
    if (args.empty()) return lineMessage(line, "topic without a name");
    while (!args.empty()) {
        const size_t comma = args.find(',');
        std::string_view item = trim(args.substr(0, comma));
        args = comma == std::string_view::npos ? std::string_view() : args.substr(comma + 1);
        const size_t equals = item.find('=');
        const std::string_view name = trim(item.substr(0, equals));
        if (name.empty()) return lineMessage(line, "topic without a name");
        int context = count_ + 1;
        if (equals != std::string_view::npos) {
            const std::string_view number = trim(item.substr(equals + 1));
            if (number.empty() || number.size() > 5 ||
                !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
                return lineMessage(line, "bad context number for " + std::string(name));
            context = std::stoi(std::string(number));
        }
        if (context > highestContext) return lineMessage(line, "context number above 16379: " + std::string(name));
        if (names_.count(name)) return lineMessage(line, "topic name used twice: " + std::string(name));
        for (const auto& [used, topic] : contexts_)
            if (used == context) return lineMessage(line, "context number used twice: " + std::to_string(context));
        if (!isPlainName(name))
            messages_.push_back(lineMessage(line, "topic name " + std::string(name) +
                                                      " holds more than letters, digits and _;"
                                                      " the framework's compiler would cut it"));
        names_.emplace(std::string(name), context);
        symbols_.emplace_back(std::string(name), context);
        contexts_.emplace_back(context, topics_.size() - 1);
        count_ = context;
    }
    return std::nullopt;
}

size_t Compiler::topicSize() const {
    size_t size = 0;
    for (const Paragraph& p : topics_.back().paragraphs) size += p.text.size();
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
        paragraph_ = Paragraph{std::string(blankLines_, '\n'), wrap};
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
        topics_.back().refs.push_back({std::string(trim(topic)), static_cast<int>(before + out.size() + 1),
                                       static_cast<int>(shown.size()), line});
        // Non-breaking blanks keep the highlighted text on one line.
        std::replace(shown.begin(), shown.end(), ' ', '\xFF');
        out += shown;
        k = j;
    }
    out += wrap ? ' ' : '\n';
    if (out.size() > maxParagraphSize) return lineMessage(line, "paragraph longer than 65535 bytes");
    return std::nullopt;
}

std::string Compiler::emit() {
    std::string out(12, '\0');
    std::vector<int32_t> offsets;
    for (const Topic& topic : topics_) {
        offsets.push_back(static_cast<int32_t>(out.size()));
        putObjectStart(out, "THelpTopic");
        putInt(out, static_cast<uint32_t>(topic.paragraphs.size()), 4);
        for (const Paragraph& p : topic.paragraphs) {
            putInt(out, static_cast<uint32_t>(p.text.size()), 2);
            putInt(out, p.wrap ? 1 : 0, 4);
            out += p.text;
        }
        putInt(out, static_cast<uint32_t>(topic.refs.size()), 4);
        for (const PendingRef& ref : topic.refs) {
            const auto found = names_.find(ref.topic);
            int target = -1;
            if (found != names_.end()) target = found->second;
            else messages_.push_back(lineMessage(ref.line, "unknown topic in cross reference: " + ref.topic));
            putInt(out, static_cast<uint32_t>(target), 4);
            putInt(out, static_cast<uint32_t>(ref.offset), 4);
            out += static_cast<char>(ref.length);
        }
        out += ']';
    }

    int highest = 0;
    for (const auto& [context, topic] : contexts_) highest = std::max(highest, context);
    const int slots = (highest / 10 + 1) * 10;
    std::vector<int32_t> index(slots, -1);
    for (const auto& [context, topic] : contexts_) index[context] = offsets[topic];

    const size_t indexAt = out.size();
    putObjectStart(out, "THelpIndex");
    putInt(out, static_cast<uint32_t>(slots), 2);
    for (int32_t slot : index) putInt(out, static_cast<uint32_t>(slot), 4);
    out += ']';

    std::string header = "FBHF";
    putInt(header, static_cast<uint32_t>(out.size() - 8), 4);
    putInt(header, static_cast<uint32_t>(indexAt), 4);
    out.replace(0, header.size(), header);
    return out;
}

std::string Compiler::symbols() const {
    std::string out = "const int\n";
    for (size_t k = 0; k < symbols_.size(); ++k) {
        std::string symbol = "hc" + symbols_[k].first;
        if (symbol.size() < symbolWidth) symbol.resize(symbolWidth, ' ');
        out += "  " + symbol + "= " + std::to_string(symbols_[k].second) + (k + 1 < symbols_.size() ? ",\n" : ";\n");
    }
    return out;
}

std::optional<std::string> Compiler::sourceLine(std::string_view line, int lineNo) {
    if (line.size() > maxLineLength) {
        messages_.push_back(lineMessage(lineNo, "line longer than 255 bytes, cut to its first 255"));
        line = line.substr(0, maxLineLength);
    }
    if (!line.empty() && line.front() == ctrlZ) {
        startTopic();
        return std::nullopt;
    }
    if (!line.empty() && line.front() == ';') return std::nullopt;
    if (isTopicCommand(line)) return topicLine(line.substr(6), lineNo);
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
    // The usual DOS ending: a ^Z as the very last byte adds nothing.
    if (!source.empty() && source.back() == ctrlZ) source.remove_suffix(1);
    int lineNo = 0;
    while (!source.empty()) {
        ++lineNo;
        const size_t eol = source.find('\n');
        std::string_view line = source.substr(0, eol);
        source = eol == std::string_view::npos ? std::string_view() : source.substr(eol + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (auto error = sourceLine(line, lineNo)) return error;
    }
    endParagraph();
    if (contexts_.empty()) return "no topic in the source";
    return std::nullopt;
}

HelpCompileResult Compiler::run(std::string_view source) {
    HelpCompileResult result;
    if (auto error = readSource(source)) {
        messages_.push_back(std::move(*error));
    } else {
        result.file = emit();
        result.symbols = symbols();
        result.ok = true;
    }
    result.messages = std::move(messages_);
    return result;
}

}  // namespace

HelpCompileResult compileHelp(std::string_view source) { return Compiler().run(source); }
