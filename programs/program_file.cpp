#include "programs/program_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int ctrlZ = 0x1A;

bool isBlank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f'; }

// The file as a stream of words: CRs dropped, Ctrl-Z ends the text.
class WordStream {
public:
    explicit WordStream(std::FILE* f) : file(f) { advance(); }

    bool atEnd() const { return look == EOF; }

    void skipBlanks() {
        while (isBlank(look)) advance();
    }

    enum class Word { none, ok, tooLong, hasNul };

    // The next word, of at most `maxLength` characters; longer words are refused, not cut.
    Word readWord(size_t maxLength, std::string& out) {
        skipBlanks();
        if (atEnd()) return Word::none;
        out.clear();
        for (; !atEnd() && !isBlank(look); advance()) {
            if (look == 0) return Word::hasNul;
            if (out.size() == maxLength) return Word::tooLong;
            out.push_back(char(look));
        }
        return Word::ok;
    }

    // The next character that is not blank, whatever follows it.
    int readMark() {
        skipBlanks();
        int c = look;
        if (c != EOF) advance();
        return c;
    }

private:
    void advance() {
        if (ended) return;
        int c;
        do c = std::getc(file);
        while (c == '\r');
        if (c == EOF || c == ctrlZ) ended = true;
        look = ended ? EOF : c;
    }

    std::FILE* file;
    int look = EOF;
    bool ended = false;
};

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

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
    // Opened without waiting, so that a typed name of a pipe with no writer cannot hang the program.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    if (fd < 0) return ProgramFileRead::openFailed;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return ProgramFileRead::openFailed;
    }
    std::unique_ptr<std::FILE, FileCloser> file(fdopen(fd, "rb"));
    if (!file) {
        close(fd);
        return ProgramFileRead::openFailed;
    }
    WordStream in(file.get());

    std::string signature;
    bool hasSignature = in.readWord(programFileSignature.size(), signature) == WordStream::Word::ok &&
                        signature == programFileSignature;
    ProgramTable read = table;
    WordStream::Word end = hasSignature ? readPrograms(in, read) : WordStream::Word::none;
    if (std::ferror(file.get())) return ProgramFileRead::readFailed;
    if (!hasSignature || end == WordStream::Word::tooLong || end == WordStream::Word::hasNul)
        return ProgramFileRead::notProgramFile;

    for (SwitchProgram& p : read) parseTexts(p);
    table = read;
    return ProgramFileRead::loaded;
}
