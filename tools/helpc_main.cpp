// zevlon7-helpc SOURCE OUTPUT: compiles a help source into a help file.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>

#include "tools/help_compiler.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: zevlon7-helpc SOURCE OUTPUT\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << argv[1] << ": cannot be opened\n";
        return 1;
    }
    const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const HelpCompileResult result = compileHelp(source);
    for (const std::string& message : result.messages) std::cerr << argv[1] << ": " << message << '\n';
    if (!result.ok) return 1;
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(result.file.data(), static_cast<std::streamsize>(result.file.size()));
    out.close();
    if (!out) {
        std::cerr << argv[2] << ": cannot be written\n";
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}
