#include "cli/messages.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>

namespace {

std::string_view causeOfErrno(int err) {
    switch (err) {
    case ENOENT:
    case ENOTDIR: return "nincs ilyen file vagy könyvtár";
    case EACCES:
    case EPERM: return "nincs jog";
    case EISDIR: return "könyvtár";
    case EROFS: return "csak olvasható a lemez";
    case ENOSPC:
    case EDQUOT: return "betelt a lemez";
    case EFBIG: return "túl nagy file";
    case ENAMETOOLONG: return "túl hosszú név";
    case ELOOP: return "körbeérö hivatkozás";
    default: return "a rendszer hibát jelzett";
    }
}

}  // namespace

std::string oneLine(std::string_view text) {
    std::string out;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.front() == '\x03') line.remove_prefix(1);
        while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
        while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
        if (!line.empty()) {
            if (!out.empty()) out += ' ';
            out += line;
        }
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return out;
}

void printMessage(std::string_view text, std::string_view about) {
    std::string line = "zevlon7: " + oneLine(text);
    if (!about.empty()) line += " (" + std::string(about) + ")";
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
}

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
