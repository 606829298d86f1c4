// The help compiler on any bytes as a help source: it refuses with its error, or gives a help file
// the reader takes whole, whose references all land in their topic's text and lead to a filed
// context or nowhere, and symbols sorted by name, one line for each context filed.
#include <cstdint>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "tools/help_compiler.h"
#include "ui/help_file.h"

namespace {

struct Symbol {
    std::string name;
    int context;
};

// The lines of the symbol file after "const int"; the last ends in ';', the others in ','.
std::vector<Symbol> symbolsOf(const std::string& file) {
    const std::string head = "const int\n";
    FUZZ_CHECK(file.compare(0, head.size(), head) == 0);
    std::vector<Symbol> symbols;
    for (size_t at = head.size(); at < file.size();) {
        const size_t end = file.find('\n', at);
        FUZZ_CHECK(end != std::string::npos);
        const std::string line = file.substr(at, end - at);
        at = end + 1;
        const size_t equals = line.rfind(" = ");
        FUZZ_CHECK(line.compare(0, 4, "  hc") == 0 && equals != std::string::npos && equals >= 24);
        FUZZ_CHECK(line.back() == (at == file.size() ? ';' : ','));
        std::string name = line.substr(4, equals - 4);
        // Only a name shorter than the field is padded.
        if (equals == 24) name.erase(name.find_last_not_of(' ') + 1);
        symbols.push_back({name, std::stoi(line.substr(equals + 3))});
    }
    return symbols;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string source(reinterpret_cast<const char*>(data), size);
    const HelpCompileResult result = compileHelp(source);
    if (!result.ok) {
        FUZZ_CHECK(!result.messages.empty() && result.file.empty() && result.symbols.empty());
        return 0;
    }

    const THelpFile help(std::make_unique<std::istringstream>(result.file));
    FUZZ_CHECK(help.valid() && help.indexSize() % 10 == 0);
    const std::vector<Symbol> symbols = symbolsOf(result.symbols);
    FUZZ_CHECK(!symbols.empty());
    std::set<int> filed;
    for (size_t k = 0; k < symbols.size(); ++k) {
        FUZZ_CHECK(k == 0 || symbols[k - 1].name < symbols[k].name);
        FUZZ_CHECK(filed.insert(symbols[k].context).second);
    }
    for (int context = 0; context < help.indexSize(); ++context) {
        const std::unique_ptr<THelpTopic> topic = help.readTopic(context);
        FUZZ_CHECK(static_cast<bool>(topic) == (filed.count(context) == 1));
        if (!topic) continue;
        size_t textSize = 0;
        for (const HelpParagraph& p : topic->paragraphs()) textSize += p.text.size();
        for (int r = 0; r < topic->numRefs(); ++r) {
            const HelpCrossRef& ref = topic->crossRef(r);
            FUZZ_CHECK(ref.target == -1 || filed.count(ref.target) == 1);
            FUZZ_CHECK(ref.offset >= 1 && ref.length >= 1 && size_t(ref.offset - 1 + ref.length) <= textSize);
        }
    }
    return 0;
}
