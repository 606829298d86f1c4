#pragma once
// Running the build's own tools from a test, and reading what they leave behind.
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <set>
#include <string>

inline std::string shellQuote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

struct CommandResult {
    int status = -1;  // the exit status, or -1 when it did not exit normally
    std::string output;
};

// Runs a shell command with its standard error joined to its output.
inline CommandResult runCommand(const std::string& command) {
    CommandResult r;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    int w = pclose(p);
    if (w != -1 && WIFEXITED(w)) r.status = WEXITSTATUS(w);
    return r;
}

inline bool haveProgram(const std::string& name) { return runCommand("command -v " + shellQuote(name)).status == 0; }

inline std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A file as `gzip -9n` writes it: the best compression, and neither the name nor the time inside.
inline bool bestGzipWithoutNameOrTime(const std::string& bytes) {
    return bytes.size() > 10 && uint8_t(bytes[0]) == 0x1F && uint8_t(bytes[1]) == 0x8B && (bytes[3] & 0x08) == 0 &&
           bytes.substr(4, 4) == std::string(4, '\0') && bytes[8] == 2;
}

// The sections of an ELF file that stripping removes: the symbols and the debugging information, and
// the compiler's notes that a package's stripping removes too.
inline std::set<std::string> unstrippedSections(const std::filesystem::path& program,
                                                std::initializer_list<const char*> names = {" .symtab ", " .comment ",
                                                                                            " .debug_info "}) {
    std::set<std::string> found;
    std::string sections = runCommand("readelf -SW " + shellQuote(program.string())).output;
    for (const char* name : names)
        if (sections.find(name) != std::string::npos) found.insert(name);
    return found;
}

// Every regular file and symbolic link below `root`, as paths relative to it.
inline std::set<std::string> filesBelow(const std::filesystem::path& root) {
    std::set<std::string> files;
    for (auto& e : std::filesystem::recursive_directory_iterator(root))
        if (!e.is_directory()) files.insert(std::filesystem::relative(e.path(), root).string());
    return files;
}
