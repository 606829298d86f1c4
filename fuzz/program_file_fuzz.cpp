// The program-file readers on any bytes: a refused file leaves the table alone, a loaded one is
// shown within its columns and saves to a file that loads back the same; what the commands' reader
// takes as sound, the menu's reader takes alike.
#include <cstdint>
#include <string>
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

    ProgramTable sound = table;
    std::string fault;
    ProgramFileRead soundResult = readSoundProgramFile(file.path(), sound, fault);
    FUZZ_CHECK(soundResult == ProgramFileRead::loaded || soundResult == ProgramFileRead::notProgramFile);
    FUZZ_CHECK(fault.empty() == (soundResult == ProgramFileRead::loaded));
    if (soundResult != ProgramFileRead::loaded) FUZZ_CHECK(tableImage(sound) == before);

    ProgramFileRead result = readProgramFile(file.path(), table);
    if (soundResult == ProgramFileRead::loaded) FUZZ_CHECK(result == ProgramFileRead::loaded);
    FUZZ_CHECK(result == ProgramFileRead::loaded || result == ProgramFileRead::notProgramFile);
    if (result != ProgramFileRead::loaded) {
        FUZZ_CHECK(tableImage(table) == before);
        return 0;
    }
    checkRowsFit(table);
    if (soundResult == ProgramFileRead::loaded) FUZZ_CHECK(tableImage(sound) == tableImage(table));

    MemoryFile saved(formatProgramFile(table));
    ProgramTable again;
    setDefaults(again);
    FUZZ_CHECK(readProgramFile(saved.path(), again) == ProgramFileRead::loaded);
    FUZZ_CHECK(tableImage(again) == tableImage(table));
    return 0;
}
