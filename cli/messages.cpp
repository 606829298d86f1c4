/*
 * Turns failures into short Hungarian lines for a terminal. Message box texts are flattened, names
 * from outside are escaped, and an errno value or a fresh look at the path becomes a cause. When
 * standard output fails, printOutput reports it through printMessage on standard error and hands
 * back the status to end with.
 */
#include "cli/messages.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>

#include "cli/exit_status.h"
#include "text/utf8.h"

namespace {

// The views point at literals, so they stay valid; a code with no case of its own gets the general
// last text.
std::string_view causeOfErrno(int err) {
    switch (err) {
    case ENOENT: return "nincs ilyen file vagy könyvtár";
    case ENOTDIR: return "nem könyvtár";
    case EACCES:
    case EPERM: return "nincs jog";
    case EISDIR: return "könyvtár";
    case EROFS: return "csak olvasható a lemez";
    case ENOSPC:
    case EDQUOT: return "betelt a lemez";
    case EFBIG: return "túl nagy file";
    case ENAMETOOLONG: return "túl hosszú név";
    case ELOOP: return "körbeérö hivatkozás";
    case ENXIO: return "nincs, aki olvassa";
    case EEXIST: return "már létezik";
    case EBADF: return "le van zárva";
    case EPIPE: return "az olvasója bezárta";
    case EIO: return "ki- vagy beviteli hiba";
    default: return "a rendszer hibát jelzett";
    }
}

}  // namespace

std::string oneLine(std::string_view text) {
    std::string out;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // One centring mark goes before the blanks are trimmed, as it stands ahead of them: 0x03
        // and "  Hiba " give "Hiba".
        if (!line.empty() && line.front() == '\x03') line.remove_prefix(1);
        while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
        while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
        if (!line.empty()) {
            if (!out.empty()) out += ' ';
            out += line;
        }
        // Must come before the step below: npos + 1 wraps to 0, so nothing would be removed and
        // the loop would not end.
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return out;
}

std::string shownSafely(std::string_view text) {
    std::string out;
    while (!text.empty()) {
        Utf8Char c = decodeUtf8(text);
        bool control = c.length == 1 && (c.code < 0x20 || c.code == 0x7F);
        // The C1 controls, U+0080 to U+009F, are read by some terminals as the escape character is.
        bool c1 = c.length == 2 && c.code < 0xA0;
        // Length 0 stands for a byte that does not decode: it is escaped alone and decoding
        // resumes at the next. U+0085 takes two bytes and becomes \xC2\x85.
        if (c.length == 0 || control || c1) {
            for (int k = 0; k < (c.length ? c.length : 1); ++k) {
                unsigned char b = static_cast<unsigned char>(text[size_t(k)]);
                char escaped[8];
                if (b == '\n') std::snprintf(escaped, sizeof escaped, "\\n");
                else if (b == '\t') std::snprintf(escaped, sizeof escaped, "\\t");
                else if (b == '\r') std::snprintf(escaped, sizeof escaped, "\\r");
                else std::snprintf(escaped, sizeof escaped, "\\x%02X", b);
                out += escaped;
            }
            text.remove_prefix(size_t(c.length ? c.length : 1));
            continue;
        }
        out.append(text.substr(0, size_t(c.length)));
        text.remove_prefix(size_t(c.length));
    }
    return out;
}

void printMessage(std::string_view text, std::string_view about) {
    std::string line = "zevlon7: " + oneLine(text);
    if (!about.empty()) line += " (" + shownSafely(about) + ")";
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

int printOutput(std::string_view text) {
    // Cleared so that an older error is not told as the cause; if the stream fails without setting
    // errno, EIO stands in.
    errno = 0;
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    int err = errno ? errno : EIO;
    // The error flag stays set until cleared, and would make a later call fail though its own text
    // was written.
    std::clearerr(stdout);
    printMessage(outputFailedText, writeCause(err));
    return exitFile;
}

// Looks at the path again rather than at the errno of the failed open. The kind of file is tested
// before the permission, so a folder is called a folder even when it is unreadable too.
std::string readCause(const std::string& path, bool opened) {
    if (opened) return "olvasási hiba";
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return std::string(causeOfErrno(errno));
    if (S_ISDIR(st.st_mode)) return std::string(causeOfErrno(EISDIR));
    if (!S_ISREG(st.st_mode)) return "nem közönséges file";
    if (access(path.c_str(), R_OK) != 0) return std::string(causeOfErrno(errno));
    return "nem nyitható meg";
}

std::string writeCause(int err) { return std::string(causeOfErrno(err)); }
