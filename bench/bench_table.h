#pragma once
// The one table every benchmark prints: each measure's runs, their best, median and worst, the goal.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

struct BenchRow {
    std::string what;
    std::vector<double> values;
    std::string goal;  // as printed; empty for a figure given for comparison only
    bool ok = true;
};

inline double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

inline void printHeader() {
    std::printf("%-46s %3s %10s %10s %10s   %s\n", "measure", "n", "best", "median", "worst", "goal");
}

inline void printRow(const BenchRow& r) {
    if (r.values.empty()) {
        std::printf("%-46s %3d %10s %10s %10s   %-16s %s\n", r.what.c_str(), 0, "-", "-", "-", r.goal.c_str(),
                    "NOT MEASURED");
        return;
    }
    auto [lo, hi] = std::minmax_element(r.values.begin(), r.values.end());
    std::printf("%-46s %3zu %10.4f %10.4f %10.4f   %-16s %s\n", r.what.c_str(), r.values.size(), *lo, median(r.values),
                *hi, r.goal.c_str(),
                r.goal.empty() ? ""
                : r.ok         ? "ok"
                               : "MISSED");
}
