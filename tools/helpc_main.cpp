// zevlon7-helpc SOURCE OUTPUT [SYMBOLS]: compiles a help source into a help file.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "text/standard_streams.h"
#include "tools/help_compiler.h"

namespace {

constexpr const char* usage =
    "usage: zevlon7-helpc SOURCE OUTPUT [SYMBOLS]\n"
    "       zevlon7-helpc --help | --version\n"
    "Compiles the help source SOURCE (topics started by \".topic Name=N\" lines)\n"
    "into the help file OUTPUT, byte for byte as the framework's help compiler\n"
    "does (4-byte integer fields). SYMBOLS, if given, gets the topic names as\n"
    "\"const int\" constants (hcName = N).\n"
    "\n"
    "Where it differs from the framework's compiler, on purpose:\n"
    "  - messages give the source line as \"line N\", every line counted from 1,\n"
    "    comment lines too;\n"
    "  - after an error no OUTPUT or SYMBOLS file is left behind;\n"
    "  - an error, not a damaged file or a crash, for a paragraph over 65535\n"
    "    bytes, a context number used twice, an empty cross reference {} and a\n"
    "    source with no topic;\n"
    "  - a topic name is kept whole; one with more than letters, digits and _\n"
    "    gets a warning, since the framework's compiler would cut it.\n";

bool writeFile(const char* path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (out) return true;
    std::cerr << path << ": cannot be written\n";
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // The output file must never take the number of a closed standard stream that a message then goes to.
    openClosedStandardStreams();
    if (argc == 2 && std::string(argv[1]) == "--help") {
        std::cout << usage;
        return 0;
    }
    if (argc == 2 && std::string(argv[1]) == "--version") {
        std::cout << "zevlon7-helpc " ZEVLON7_VERSION "\n";
        return 0;
    }
    if (argc != 3 && argc != 4) {
        std::cerr << usage;
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << argv[1] << ": cannot be opened\n";
        return 1;
    }
    const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const HelpCompileResult result = compileHelp(source);
    // When the compile failed, its last message is the error; the others are warnings.
    for (size_t k = 0; k < result.messages.size(); ++k)
        std::cerr << argv[1] << ": " << (!result.ok && k + 1 == result.messages.size() ? "error: " : "warning: ")
                  << result.messages[k] << '\n';
    if (!result.ok) return 1;
    if (!writeFile(argv[2], result.file)) {
        std::remove(argv[2]);
        return 1;
    }
    if (argc == 4 && !writeFile(argv[3], result.symbols)) {
        std::remove(argv[3]);
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}
