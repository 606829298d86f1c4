#pragma once
// The application's state for a test: no serial ports, and a configuration file of the test's own.
#include <gtest/gtest.h>

#include <string>

#include "timer_app.h"

inline AppState& withTemporaryConfig(AppState& state) {
    static int n = 0;
    state.ports.configPath = testing::TempDir() + "zevlon7-test-" + std::to_string(getpid()) + "-" +
                             std::to_string(n++) + ".cfg";
    return state;
}
