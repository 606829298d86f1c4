#pragma once
// The application for a test: no serial ports, a configuration file of the test's own, a scripted
// terminal and a recording dialog host.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/timer_app.h"
#include "tests/support/recording_host.h"
#include "tests/support/scripted_terminal.h"

inline AppState& withTemporaryConfig(AppState& state) {
    static int n = 0;
    state.port.configPath =
        testing::TempDir() + "zevlon7-test-" + std::to_string(getpid()) + "-" + std::to_string(n++) + ".cfg";
    // One there is of an earlier test process that had our number and did not remove its own.
    std::filesystem::remove(state.port.configPath);
    return state;
}

// Built and started as the entry point does.
struct TestTimerApp {
    TestTimerApp() { app.start(); }
    ~TestTimerApp() { std::filesystem::remove(state.port.configPath); }
    ScriptedTerminal terminal;
    AppState stateStorage;
    AppState& state = withTemporaryConfig(stateStorage);
    RecordingHost host;
    TTimerApp app{terminal, state, host};
};
