#pragma once
// The compiler's output files, written so that nothing that was there is lost: the source is never
// one of them, and an output is replaced whole or not at all.
#include <sys/stat.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

enum class OutputCheck { isSource, isEarlierOutput, notRegularFile, notWritable };

// What follows the output's name in the message, such as "is the source itself; it is not overwritten".
const char* outputCheckText(OutputCheck check);

struct OutputProblem {
    size_t output;  // which of the names
    OutputCheck check;
};

// Looks at the outputs `names` before anything is written; symbolic and hard links are followed to
// the file they lead to. Each must be a regular file that may be written, or a new name, and none
// may lead to the source (the file `source` describes) or to an earlier output. The first that
// fails, or nothing.
std::optional<OutputProblem> checkOutputs(const struct stat& source, const std::vector<std::string>& names);

struct OutputFile {
    std::string name;
    std::string contents;
};

// Writes each output into a hidden temporary beside the file its name leads to, synced, with the old
// file's mode (and owner, where it may be given); only when every one is written are they renamed
// into place, so an error leaves every file as it was. A SIGINT, SIGTERM or SIGHUP meanwhile removes
// the temporaries before the program ends as the signal ends it. The output that could not be
// written, or nothing.
std::optional<size_t> writeOutputs(const std::vector<OutputFile>& outputs);
