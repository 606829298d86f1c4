#pragma once
// Where the help command finds its file: the working directory first, then the copy installed
// with the program.
#include <filesystem>
#include <string>

inline constexpr const char* helpFileName = "zevlon7.hlp";

// The installed copy for a program at `executable`: <prefix>/bin/zevlon7 has its help in
// <prefix>/share/zevlon7, so an install to any prefix finds its own.
std::filesystem::path installedHelpFile(const std::filesystem::path& executable);

// "zevlon7.hlp" when the working directory has one, else the installed copy when that exists.
// When neither does, "zevlon7.hlp" again: opening it fails, as the user's own file would.
std::string helpFilePath(const std::filesystem::path& executable);

// This program's own file as the kernel knows it (links resolved); empty when it cannot tell.
std::filesystem::path runningExecutable();
