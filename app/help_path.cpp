/*
 * Picks the help file's path, preferring the working directory's copy to the one placed relative
 * to the running executable.
 */
#include "app/help_path.h"

#include <system_error>

namespace fs = std::filesystem;

fs::path installedHelpFile(const fs::path& executable) {
    if (executable.empty()) return {};
    return (executable.parent_path() / ZEVLON7_HELP_FROM_BINDIR).lexically_normal();
}

std::string helpFilePath(const fs::path& executable) {
    std::error_code ec;
    // With an error code, exists answers false instead of throwing, so a failed lookup counts as
    // no file.
    if (fs::exists(helpFileName, ec)) return helpFileName;
    fs::path installed = installedHelpFile(executable);
    if (!installed.empty() && fs::exists(installed, ec)) return installed.string();
    return helpFileName;
}

fs::path runningExecutable() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : self;
}
