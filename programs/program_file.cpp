#include "programs/program_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "programs/program_check.h"

namespace {

constexpr int ctrlZ = 0x1A;

bool isBlank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f'; }

// The file's readable text a character at a time: CRs dropped, Ctrl-Z ends it.
class TextSource {
public:
    explicit TextSource(std::FILE* f) : file(f) { advance(); }

    int look() const { return look_; }
    bool atEnd() const { return look_ == EOF; }
    void advance() {
        if (ended) return;
        int c;
        do c = std::getc(file);
        while (c == '\r');
        if (c == EOF || c == ctrlZ) ended = true;
        look_ = ended ? EOF : c;
    }

private:
    std::FILE* file;
    int look_ = EOF;
    bool ended = false;
};

// The text as a stream of words, as the menu's load reads it.
class WordStream {
public:
    explicit WordStream(TextSource& source) : in(source) {}

    bool atEnd() const { return in.atEnd(); }

    void skipBlanks() {
        while (isBlank(in.look())) in.advance();
    }

    enum class Word { none, ok, tooLong, hasNul };

    // The next word, of at most `maxLength` characters; longer words are refused, not cut.
    Word readWord(size_t maxLength, std::string& out) {
        skipBlanks();
        if (atEnd()) return Word::none;
        out.clear();
        for (; !atEnd() && !isBlank(in.look()); in.advance()) {
            if (in.look() == 0) return Word::hasNul;
            if (out.size() == maxLength) return Word::tooLong;
            out.push_back(char(in.look()));
        }
        return Word::ok;
    }

    // The next character that is not blank, whatever follows it.
    int readMark() {
        skipBlanks();
        int c = in.look();
        if (c != EOF) in.advance();
        return c;
    }

private:
    TextSource& in;
};

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Reads programs in file order into `table` until the text ends; the result tells why it stopped
// (ok when all were read, none when the text ended).
WordStream::Word readPrograms(WordStream& in, ProgramTable& table) {
    std::string word;
    for (SwitchProgram& p : table) {
        WordStream::Word got = WordStream::Word::ok;
        forEachValueField(p, [&](auto& field) {
            if (got != WordStream::Word::ok) return;
            got = in.readWord(sizeof field.text - 1, word);
            if (got == WordStream::Word::ok) field.setText(word);
        });
        if (got != WordStream::Word::ok) return got;
        int mark = in.readMark();
        if (mark == EOF) return WordStream::Word::none;
        if (mark == 0) return WordStream::Word::hasNul;
        p.pulseMark = char(mark);
    }
    return WordStream::Word::ok;
}

// The file at `path` for reading when it is a regular file, else null. Opened without waiting, so
// that a typed name of a pipe with no writer cannot hang the program.
File openProgramFile(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return nullptr;
    }
    File file(fdopen(fd, "rb"));
    if (!file) close(fd);
    return file;
}

// One line of the text, split into its items.
struct Line {
    std::vector<std::string> items;
    bool hasNul = false;
};

// The next line; false when the text had ended before it.
bool readLine(TextSource& in, Line& line) {
    line = Line{};
    if (in.atEnd()) return false;
    bool inItem = false;
    for (; !in.atEnd() && in.look() != '\n'; in.advance()) {
        int c = in.look();
        if (c == 0) line.hasNul = true;
        if (isBlank(c)) {
            inItem = false;
            continue;
        }
        if (!inItem) line.items.emplace_back();
        inItem = true;
        line.items.back().push_back(char(c));
    }
    if (!in.atEnd()) in.advance();  // the line end
    return true;
}

std::string lineName(int lineNumber) { return std::to_string(lineNumber) + ". sor"; }

std::string programLineName(int lineNumber) {
    return lineName(lineNumber) + ", " + std::to_string(lineNumber - 1) + ". program";
}

// An item as a value of its field: digits only, no wider than the field; else nothing.
bool fieldItem(std::string_view item, size_t width) {
    if (item.empty() || item.size() > width) return false;
    for (char c : item)
        if (c < '0' || c > '9') return false;
    return true;
}

// The program of one line, or a fault saying what is wrong with it.
std::string readProgramLine(const Line& line, int lineNumber, SwitchProgram& p) {
    if (line.hasNul) return lineName(lineNumber) + ": NUL bájt";
    if (line.items.size() != size_t(programItemCount))
        return programLineName(lineNumber) + ": " + std::to_string(line.items.size()) + " elem, " +
               std::to_string(programItemCount) + " kell";
    std::string fault;
    int item = 0;
    forEachValueField(p, [&](auto& field) {
        const std::string& text = line.items[size_t(item)];
        if (fault.empty() && !fieldItem(text, sizeof field.text - 1)) fault = outOfRangeText(item, text);
        else field.setText(text);
        ++item;
    });
    const std::string& mark = line.items[pulseMarkItem];
    if (fault.empty() && mark.size() != 1) fault = outOfRangeText(pulseMarkItem, mark);
    if (!fault.empty()) return programLineName(lineNumber) + ": " + fault;
    p.pulseMark = mark[0];
    parseTexts(p);
    if (std::optional<int> bad = firstItemOutOfRange(p))
        return programLineName(lineNumber) + ": " + outOfRangeText(*bad, line.items[size_t(*bad)]);
    return {};
}

// The sound form: the signature line, 50 program lines, then only blanks.
std::string readSound(TextSource& in, ProgramTable& table) {
    Line line;
    if (!readLine(in, line) || line.items.empty() || line.items[0] != programFileSignature)
        return lineName(1) + ": nem " + std::string(programFileSignature);
    if (line.items.size() != 1)
        return lineName(1) + ": " + std::to_string(line.items.size()) + " elem, csak az aláírás kell";
    for (int i = 0; i < programCount; ++i) {
        if (!readLine(in, line))
            return std::to_string(i) + " program van benne, " + std::to_string(programCount) + " kell";
        std::string fault = readProgramLine(line, i + 2, table[size_t(i)]);
        if (!fault.empty()) return fault;
    }
    for (int lineNumber = programCount + 2; readLine(in, line); ++lineNumber)
        if (!line.items.empty() || line.hasNul) return lineName(lineNumber) + ": fölösleges szöveg";
    return {};
}

}  // namespace

size_t formatProgramFileInto(const ProgramTable& table, char (&out)[programFileMaxSize]) noexcept {
    size_t n = 0;
    auto put = [&](std::string_view text) {
        for (char c : text) out[n++] = c;
    };
    put(programFileSignature);
    put("\r\n");
    for (const SwitchProgram& p : table) {
        forEachValueField(p, [&](const auto& field) {
            // Never more than the field holds, so the file's bound holds whatever the memory says.
            put(field.view().substr(0, sizeof field.text - 1));
            put(" ");
        });
        out[n++] = p.pulseMark;
        put("\r\n");
    }
    return n;
}

std::string formatProgramFile(const ProgramTable& table) {
    char bytes[programFileMaxSize];
    return std::string(bytes, formatProgramFileInto(table, bytes));
}

ProgramFileRead readProgramFile(const std::string& path, ProgramTable& table) {
    File file = openProgramFile(path);
    if (!file) return ProgramFileRead::openFailed;
    TextSource text(file.get());
    WordStream in(text);

    std::string signature;
    bool hasSignature = in.readWord(programFileSignature.size(), signature) == WordStream::Word::ok &&
                        signature == programFileSignature;
    ProgramTable read = table;
    WordStream::Word end = hasSignature ? readPrograms(in, read) : WordStream::Word::none;
    if (std::ferror(file.get())) return ProgramFileRead::readFailed;
    if (end != WordStream::Word::ok) return ProgramFileRead::notProgramFile;

    for (SwitchProgram& p : read) parseTexts(p);
    table = read;
    return ProgramFileRead::loaded;
}

ProgramFileRead readSoundProgramFile(const std::string& path, ProgramTable& table, std::string& fault) {
    File file = openProgramFile(path);
    if (!file) return ProgramFileRead::openFailed;
    TextSource text(file.get());
    ProgramTable read = table;
    fault = readSound(text, read);
    if (std::ferror(file.get())) return ProgramFileRead::readFailed;
    if (!fault.empty()) return ProgramFileRead::notProgramFile;
    table = read;
    return ProgramFileRead::loaded;
}
