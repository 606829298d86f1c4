// scripts/check-layers on small trees of the test's own: each row plants one include and says
// whether the check lets it pass, and what it names when it does not.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "tests/support/requirements.h"
#include "tests/support/test_files.h"

namespace {
const std::string source = ZEVLON7_SOURCE_ROOT;

// Both paths are relative to the temporary tree's root. `named` is searched for as a plain
// substring, so it may be the whole "file: includes header" text or just its tail; rows that pass
// leave it empty because it is not looked at.
struct Planted {
    const char* name;
    const char* file;     // the file that holds the include
    const char* include;  // what it includes
    bool passes;
    const char* named;  // a part of the fault's line when it fails
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Planted. A failing row then prints as "device/line.cpp -> line.h" instead of as raw bytes.
void PrintTo(const Planted& row, std::ostream* out) { *out << row.file << " -> " << row.include; }

struct Checked {
    // Stays -1 when the command could not be started and is set to -1 when a signal ended it. That
    // matches neither expected status, 0 or 1, so such a run fails its row whichever way it was
    // meant to go.
    int status = -1;
    std::string output;
};

// The check run over a tree whose one file includes a header that exists in it.
Checked check(const Planted& row) {
    TempDir tree;
    // The header is really there, so a refusal cannot be put down to an include that leads
    // nowhere.
    writeFile(tree / row.include, "#pragma once\n");
    writeFile(tree / row.file, std::string("#include \"") + row.include + "\"\n");
    // Standard error is merged into the pipe, so the fault's line is found whichever stream the
    // script writes it to.
    std::string command = "python3 " + source + "/scripts/check-layers " + tree.path().string() + " 2>&1";
    Checked out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, p)) out.output.append(buffer, n);
    // The loop above has read to the end of the output first, so the script cannot be stuck on a
    // full pipe while pclose waits for it.
    int status = pclose(p);
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

const Planted rows[] = {
    {"CoreBelow", "device/line.cpp", "programs/record.h", true, ""},
    {"OwnFolder", "programs/dialogs/editor.cpp", "programs/dialogs/table.h", true, ""},
    {"DialogsOnTheirCore", "programs/dialogs/editor.cpp", "programs/record.h", true, ""},
    {"DialogsOnTheViews", "device/dialogs/port.cpp", "ui/tv.h", true, ""},
    {"DialogsOnTheConventions", "programs/dialogs/editor.cpp", "conventions/dialogs/builder.h", true, ""},
    {"CoreOnTheReporting", "device/transfers.cpp", "conventions/report.h", true, ""},
    {"ApplicationOnTheCommandLine", "app/main.cpp", "cli/command_line.h", true, ""},
    {"TestsOnAnything", "tests/app/shell_test.cpp", "app/timer_app.h", true, ""},
    {"UpwardInclude", "programs/record.h", "device/line.h", false, "programs/record.h: includes device/line.h"},
    {"CoreReachingTheViews", "programs/record.cpp", "ui/tv.h", false, "programs/record.cpp: includes ui/tv.h"},
    {"CoreReachingItsDialogs", "programs/record.cpp", "programs/dialogs/editor.h", false,
     "includes programs/dialogs/editor.h"},
    {"CoreReachingTheDialogConventions", "device/line.cpp", "conventions/dialogs/builder.h", false,
     "includes conventions/dialogs/builder.h"},
    {"ReportingReachingTheViews", "conventions/report.h", "ui/tv.h", false, "conventions/report.h: includes ui/tv.h"},
    {"CommandLineReachingTheDialogs", "cli/commands.cpp", "device/dialogs/port.h", false,
     "includes device/dialogs/port.h"},
    {"ViewsReachingTheCore", "ui/view.cpp", "programs/record.h", false, "ui/view.cpp: includes programs/record.h"},
    {"DialogsReachingHigherDialogs", "programs/dialogs/editor.cpp", "device/dialogs/port.h", false,
     "includes device/dialogs/port.h"},
    {"SimulatedUnitReachingTheViews", "sim/unit.cpp", "ui/tv.h", false, "sim/unit.cpp: includes ui/tv.h"},
    {"CodeReachingTheTests", "device/line.cpp", "tests/support/host.h", false, "includes tests/support/host.h"},
    {"AnIncludeWithoutItsFolder", "device/line.cpp", "line.h", false, "which does not name a folder"},
};

// Empty because the fixture only carries the row to the test body through GetParam().
class LayerCheck : public testing::TestWithParam<Planted> {};

}  // namespace

TEST_P(LayerCheck, PassesOrNamesTheInclude) {
    // Asked before the check runs: without python3 the shell would exit with 127, and every row
    // would look like a wrong verdict.
    requireProgram("python3", "python3");
    const Planted& row = GetParam();
    Checked got = check(row);
    EXPECT_EQ(got.status, row.passes ? 0 : 1) << got.output;
    // Python also exits with 1 on an uncaught exception, so the status alone does not prove a
    // refusal; the output has to name the include too.
    if (!row.passes) {
        EXPECT_NE(got.output.find(row.named), std::string::npos) << got.output;
    }
}

// The row's name becomes the end of the test's name, as in
// Trees/LayerCheck.PassesOrNamesTheInclude/CoreBelow, so names must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Trees, LayerCheck, testing::ValuesIn(rows),
                         [](const testing::TestParamInfo<Planted>& info) { return std::string(info.param.name); });
