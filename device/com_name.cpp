/*
 * Converts between port indexes, which start at 0, and the names and digits the user knows, which
 * start at 1.
 */
#include "device/com_name.h"

#include <strings.h>

std::string comName(int index) { return "COM" + std::to_string(index + 1); }

int comIndexOfDigit(int digit) { return digit >= '1' && digit < '1' + comPortCount ? digit - '1' : -1; }

char comDigit(int index) { return char('1' + index); }

int comIndexOfName(std::string_view name) {
    // The length test comes first so that name[3] exists: "com3" gives 2, "COM5" and "COM12" give
    // -1.
    if (name.size() != 4 || strncasecmp(name.data(), "com", 3) != 0) return -1;
    return comIndexOfDigit(name[3]);
}
