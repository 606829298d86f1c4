#pragma once
// What a test needs from the machine: a program, a generated locale, a device, the superuser. Where
// one is missing the test ends as skipped, with the reason, from wherever the need is found (a helper,
// the constructor of a fixture's member such as TmuxScreen), so that no test has to ask first.
#include <gtest/gtest.h>
#include <locale.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

// Ends the running test as skipped. Google Test takes an AssertionException as a result already
// reported, so the test stops here and its one result is the skip.
[[noreturn]] inline void skipTest(const std::string& reason, const char* file = __builtin_FILE(),
                                  int line = __builtin_LINE()) {
    ::testing::TestPartResult skip(::testing::TestPartResult::kSkip, file, line, reason.c_str());
    ::testing::internal::AssertHelper(skip.type(), file, line, reason.c_str()) = ::testing::Message();
    throw ::testing::AssertionException(skip);
}

// A program of that name in $PATH that may be run.
inline bool programInstalled(std::string_view name) {
    const char* path = std::getenv("PATH");
    std::string_view dirs = path ? path : "/usr/bin:/bin";
    while (!dirs.empty()) {
        size_t colon = dirs.find(':');
        std::string candidate = std::string(dirs.substr(0, colon)) + "/" + std::string(name);
        if (access(candidate.c_str(), X_OK) == 0) return true;
        dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
    }
    return false;
}

inline void requireProgram(const std::string& name, const std::string& package) {
    if (!programInstalled(name))
        skipTest(name + " is not installed (package " + package + ", scripts/setup installs it)");
}

inline bool localeGenerated(const std::string& name) {
    locale_t l = newlocale(LC_ALL_MASK, name.c_str(), locale_t(0));
    if (l) freelocale(l);
    return l != locale_t(0);
}

inline void requireLocale(const std::string& name) {
    if (!localeGenerated(name)) skipTest(name + " is not generated (scripts/setup does it)");
}

// A character device with the kernel's numbers for it, as /dev/full is 1, 7.
inline void requireDevice(const std::string& path, unsigned major, unsigned minor) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode) || ::major(st.st_rdev) != major ||
        ::minor(st.st_rdev) != minor)
        skipTest(path + " is not the character device " + std::to_string(major) + ", " + std::to_string(minor) +
                 " on this machine");
}

inline void requireSuperuser(const std::string& why) {
    if (geteuid() != 0) skipTest("needs the superuser: " + why);
}
