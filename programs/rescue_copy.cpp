#include "programs/rescue_copy.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

#include "programs/program_file.h"

namespace {

constexpr int lastNumber = 999;

// "zevlon7-mentes.dat" for 0, "zevlon7-mentes-<number>.dat" after it.
void nameFor(int number, char (&name)[rescueNameSize]) {
    constexpr size_t stemLength = sizeof rescueCopyName - 1 - 4;  // without ".dat"
    size_t n = 0;
    for (size_t i = 0; i < stemLength; ++i) name[n++] = rescueCopyName[i];
    if (number > 0) {
        name[n++] = '-';
        char digits[4];
        int count = 0;
        for (; number > 0; number /= 10) digits[count++] = char('0' + number % 10);
        while (count > 0) name[n++] = digits[--count];
    }
    for (const char* c = ".dat"; *c; ++c) name[n++] = *c;
    name[n] = '\0';
}
static_assert(sizeof rescueCopyName + 4 <= rescueNameSize, "the name with \"-999\" must fit");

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

}  // namespace

bool writeRescueCopy(const ProgramTable& table, char (&name)[rescueNameSize]) noexcept {
    char bytes[programFileMaxSize];
    const size_t size = formatProgramFileInto(table, bytes);
    for (int number = 0; number <= lastNumber; ++number) {
        nameFor(number, name);
        int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return false;
        bool ok = writeAll(fd, bytes, size) && fsync(fd) == 0;
        ok = close(fd) == 0 && ok;
        if (!ok) unlink(name);
        return ok;
    }
    return false;
}
