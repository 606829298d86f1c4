#include "programs/rescue_copy.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "programs/program_file.h"

namespace {

constexpr int lastNumber = 999;

// A folder a copy may go to, and the mode the copy gets there. The working directory has no path:
// its copy is opened relative to it, wherever it has been moved to since the start.
struct Place {
    char path[PATH_MAX];
    mode_t mode;
};
Place places[3] = {{"", 0666}};
int placeCount = 1;

// Appends `text` to the `used` bytes of `out`, as far as it fits; `out` stays terminated.
void append(char (&out)[rescueNameSize], size_t& used, const char* text) {
    for (; *text && used + 1 < sizeof out; ++text) out[used++] = *text;
    out[used] = '\0';
}

// "zevlon7-mentes.dat" for 0, "zevlon7-mentes-<number>.dat" after it, in `folder` unless that is empty.
void nameFor(const char* folder, int number, char (&name)[rescueNameSize]) {
    size_t used = 0;
    name[0] = '\0';
    if (*folder) {
        append(name, used, folder);
        append(name, used, "/");
    }
    char stem[sizeof rescueCopyName];
    constexpr size_t stemLength = sizeof rescueCopyName - 1 - 4;  // without ".dat"
    std::memcpy(stem, rescueCopyName, stemLength);
    stem[stemLength] = '\0';
    append(name, used, stem);
    if (number > 0) {
        char digits[5] = "-";
        int count = 0;
        for (int n = number; n > 0; n /= 10) ++count;
        for (int i = count, n = number; i > 0; --i, n /= 10) digits[i] = char('0' + n % 10);
        digits[count + 1] = '\0';
        append(name, used, digits);
    }
    append(name, used, ".dat");
}

bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// The copy in one place; rescueNotWritten, with no file left, when the place takes none.
RescueWritten writeInto(const Place& place, const char* bytes, size_t size, char (&name)[rescueNameSize]) {
    for (int number = 0; number <= lastNumber; ++number) {
        nameFor(place.path, number, name);
        int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, place.mode);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return rescueNotWritten;
        if (!writeAll(fd, bytes, size)) {
            // Known to be short: the next place may take it whole.
            close(fd);
            unlink(name);
            return rescueNotWritten;
        }
        const bool synced = fsync(fd) == 0;
        const bool closed = close(fd) == 0;
        return synced && closed ? rescueWritten : rescueMaybeIncomplete;
    }
    return rescueNotWritten;
}

bool sameFolder(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

void addPlace(const char* folder, const struct stat* here) {
    if (!folder || folder[0] != '/' || std::strlen(folder) >= PATH_MAX || placeCount == 3) return;
    struct stat st;
    if (stat(folder, &st) != 0 || !S_ISDIR(st.st_mode) || (here && sameFolder(st, *here))) return;
    for (int i = 1; i < placeCount; ++i) {
        struct stat other;
        if (stat(places[i].path, &other) == 0 && sameFolder(st, other)) return;
    }
    Place& p = places[placeCount++];
    std::strcpy(p.path, folder);
    p.mode = 0600;
}

}  // namespace

void prepareRescuePlaces() {
    placeCount = 1;
    struct stat here;
    const bool hereKnown = stat(".", &here) == 0;
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        const passwd* user = getpwuid(getuid());
        home = user ? user->pw_dir : nullptr;
    }
    addPlace(home, hereKnown ? &here : nullptr);
    addPlace("/var/tmp", hereKnown ? &here : nullptr);
}

RescueWritten writeRescueCopy(const ProgramTable& table, char (&name)[rescueNameSize]) noexcept {
    char bytes[programFileMaxSize];
    const size_t size = formatProgramFileInto(table, bytes);
    for (int i = 0; i < placeCount; ++i) {
        const RescueWritten written = writeInto(places[i], bytes, size, name);
        if (written == rescueNotWritten) continue;
        if (i == 0) {
            // The working directory's copy by its full path, for the note that names it.
            char relative[rescueNameSize];
            std::memcpy(relative, name, sizeof name);
            if (getcwd(name, PATH_MAX)) {
                size_t used = std::strlen(name);
                if (name[used - 1] != '/') append(name, used, "/");
                append(name, used, relative);
            } else {
                std::memcpy(name, relative, sizeof name);
            }
        }
        return written;
    }
    name[0] = '\0';
    return rescueNotWritten;
}
