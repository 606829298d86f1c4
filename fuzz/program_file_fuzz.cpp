// The program-file reader on any bytes: a refused file leaves the table alone, a loaded one is
// shown within its columns and saves to a file that loads back the same.
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "fuzz/memory_file.h"
#include "fuzz/table_checks.h"
#include "programs/program_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemoryFile file(std::string_view(reinterpret_cast<const char*>(data), size));
    ProgramTable table;
    setDefaults(table);
    const std::string before = tableImage(table);

    ProgramFileRead result = readProgramFile(file.path(), table);
    FUZZ_CHECK(result == ProgramFileRead::loaded || result == ProgramFileRead::notProgramFile);
    if (result != ProgramFileRead::loaded) {
        FUZZ_CHECK(tableImage(table) == before);
        return 0;
    }
    checkRowsFit(table);

    MemoryFile saved(formatProgramFile(table));
    ProgramTable again;
    setDefaults(again);
    FUZZ_CHECK(readProgramFile(saved.path(), again) == ProgramFileRead::loaded);
    FUZZ_CHECK(tableImage(again) == tableImage(table));
    return 0;
}
