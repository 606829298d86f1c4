#pragma once
// The reference files beside the project (../shared): screens and help files made by the framework
// itself. A test that compares with them is skipped, with its reason, where the folder is absent, and
// fails where the folder is there but the file is not.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

inline bool sharedFilesPresent() { return std::filesystem::is_directory(ZEVLON7_SHARED_DIR "/fixtures"); }

// The path of `relative` in the shared folder ("fixtures/help/rich.utf8.hlp"); a failure when absent.
inline std::string sharedFile(const std::string& relative) {
    std::string path = std::string(ZEVLON7_SHARED_DIR) + "/" + relative;
    if (!std::filesystem::is_regular_file(path)) ADD_FAILURE() << "reference file missing: " << path;
    return path;
}

// The 25 rows of a reference screen (fixtures/screens/NAME); blank rows, after a failure, where absent.
inline std::vector<std::string> referenceScreen(const std::string& name) {
    std::ifstream in(sharedFile("fixtures/screens/" + name));
    std::vector<std::string> rows;
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    EXPECT_EQ(rows.size(), 25u) << "reference screen " << name;
    rows.resize(25);
    return rows;
}

// First in a test that uses the reference files.
#define SKIP_WITHOUT_SHARED_FILES()                                                                                 \
    do {                                                                                                            \
        if (!sharedFilesPresent()) GTEST_SKIP() << "no ../shared beside the project: reference files not compared"; \
    } while (0)
