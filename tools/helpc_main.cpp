// zevlon7-helpc SOURCE OUTPUT [SYMBOLS]: compiles a help source into a help file.
#include <sys/stat.h>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "text/standard_streams.h"
#include "tools/help_compiler.h"
#include "tools/help_outputs.h"

namespace {

constexpr const char* usageLine = "usage: zevlon7-helpc SOURCE OUTPUT [SYMBOLS]\n";
constexpr const char* usage =
    "       zevlon7-helpc --help | --version\n"
    "Compiles the help source SOURCE (topics started by \".topic Name=N\" lines)\n"
    "into the help file OUTPUT, byte for byte as the framework's help compiler\n"
    "does (4-byte integer fields). SYMBOLS, if given, gets the topic names as\n"
    "\"const int\" constants (hcName = N), sorted by name.\n"
    "\n"
    "Where it differs from the framework's compiler, on purpose:\n"
    "  - OUTPUT and SYMBOLS are replaced whole, and only when the compile and\n"
    "    every write succeeded; after an error every file is as it was;\n"
    "  - OUTPUT or SYMBOLS that lead to SOURCE or to each other, and an output\n"
    "    that is not a regular file, are refused before anything is written;\n"
    "  - messages give the source line as \"line N\", every line counted from 1,\n"
    "    comment lines too;\n"
    "  - blanks around a cross reference's topic name are not part of it, a last\n"
    "    line without a line end is compiled, and every cross reference of a\n"
    "    line is converted;\n"
    "  - an error, not a damaged file or a crash, for a paragraph over 65535\n"
    "    bytes, a context number used twice, an empty cross reference {} and a\n"
    "    source with no topic;\n"
    "  - a topic name is kept whole; one with more than letters, digits and _\n"
    "    gets a warning, since the framework's compiler would cut it.\n";

struct Source {
    std::string bytes;
    struct stat file;
};

// The whole source; a pipe or a device is read as well, to its end.
std::optional<Source> readSource(const char* path) {
    Source source;
    std::ifstream in(path, std::ios::binary);
    // Known by the name it was opened by, for the outputs to be told apart from it.
    if (!in || stat(path, &source.file) != 0) return std::nullopt;
    char chunk[65536];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) source.bytes.append(chunk, size_t(in.gcount()));
    if (in.bad()) return std::nullopt;
    return source;
}

}  // namespace

int main(int argc, char** argv) {
    // The output file must never take the number of a closed standard stream that a message then goes to.
    openClosedStandardStreams();
    if (argc == 2 && std::string(argv[1]) == "--help") {
        std::cout << usageLine << usage;
        return 0;
    }
    if (argc == 2 && std::string(argv[1]) == "--version") {
        std::cout << "zevlon7-helpc " ZEVLON7_VERSION "\n";
        return 0;
    }
    if (argc != 3 && argc != 4) {
        std::cerr << usageLine << usage;
        return 2;
    }
    const std::optional<Source> source = readSource(argv[1]);
    if (!source) {
        std::cerr << argv[1] << ": cannot be read\n";
        return 1;
    }
    const std::vector<std::string> outputs(argv + 2, argv + argc);
    if (const std::optional<OutputProblem> problem = checkOutputs(source->file, outputs)) {
        std::cerr << outputs[problem->output] << ": " << outputCheckText(problem->check) << '\n';
        const bool argumentsWrong =
            problem->check == OutputCheck::isSource || problem->check == OutputCheck::isEarlierOutput;
        if (argumentsWrong) std::cerr << usageLine;
        return argumentsWrong ? 2 : 1;
    }

    const HelpCompileResult result = compileHelp(source->bytes);
    // When the compile failed, its last message is the error; the others are warnings.
    for (size_t k = 0; k < result.messages.size(); ++k)
        std::cerr << argv[1] << ": " << (!result.ok && k + 1 == result.messages.size() ? "error: " : "warning: ")
                  << result.messages[k] << '\n';
    if (!result.ok) return 1;

    std::vector<OutputFile> files{{outputs[0], result.file}};
    if (outputs.size() == 2) files.push_back({outputs[1], result.symbols});
    if (const std::optional<size_t> failed = writeOutputs(files)) {
        std::cerr << outputs[*failed] << ": cannot be written\n";
        return 1;
    }
    return 0;
}
