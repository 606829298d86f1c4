// Times the network line through ser2net at 2400 baud against the serial line, side by side in one
// run: the same send to two paced simulated units, one on its own pseudo-terminal, the other behind
// ser2net, taken in turns; prints one table.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_table.h"
#include "bench/sample_table.h"
#include "conventions/report.h"
#include "device/network_line.h"
#include "device/serial_line.h"
#include "device/transfers.h"
#include "tests/device/unit_process.h"
#include "tests/network/ser2net_process.h"

namespace {

using Clock = std::chrono::steady_clock;

// Counts the sends that did not end with the unit's last acknowledge.
class CountingReporter : public Reporter {
public:
    int failures = 0;
    // Any kind but a confirmation counts as a failure. The reads are handed the same reporter, so
    // what they report counts too.
    void report(MessageKind kind, std::string_view) override {
        if (kind != messageConfirmation) ++failures;
    }
};

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

template <typename F>
double timed(F&& f) {
    auto start = Clock::now();
    f();
    return secondsSince(start);
}

// Divides run by run, not median by median: each network send is set against the local send of the
// same round, so a slow spell of the machine weighs on both. 2.346 s over 2.300 s gives 1.02.
// Values without a partner are dropped.
std::vector<double> ratios(const std::vector<double>& over, const std::vector<double>& under) {
    std::vector<double> r;
    for (size_t i = 0; i < std::min(over.size(), under.size()); ++i) r.push_back(over[i] / under[i]);
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::atoi(argv[1]) : 5;
    if (runs < 1) runs = 1;
    bool header = !(argc > 2 && std::string(argv[2]) == "--no-header");
    if (header) printHeader();
    // The limit stands here as text and again as 1.02 in the two checks below; the three have to
    // change together.
    const char* goal = "median <= 1.02";
    // Without ser2net the two judged rows are still printed, empty and failed, and the program
    // ends before it has made a directory or started a unit.
    if (Ser2netProcess::program().empty()) {
        std::fprintf(stderr, "zevlon7-network-bench: ser2net is not installed (Debian package ser2net)\n");
        printRow({"send via ser2net RFC 2217 / local send", {}, goal, false});
        printRow({"send via ser2net raw TCP / local send", {}, goal, false});
        return 0;
    }
    std::string dir = (std::filesystem::temp_directory_path() / ("zv-net-bench-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(dir);
    ProgramTable table = sampleTable();
    CountingReporter reporter;
    {
        // A unit for each form: ser2net gives a device to one of its ports at a time.
        UnitProcess localUnit({"--state", dir + "/local.state"});
        UnitProcess rfcUnit({"--state", dir + "/rfc2217.state"});
        UnitProcess rawUnit({"--state", dir + "/raw.state"});
        std::filesystem::create_directories(dir + "/rfc2217");
        std::filesystem::create_directories(dir + "/raw");
        // Declared after the units, so the servers are destroyed first, while their devices still
        // have units behind them.
        Ser2netProcess rfcServer(rfcUnit.device(), dir + "/rfc2217"), rawServer(rawUnit.device(), dir + "/raw");
        SerialLine local;
        // The local line stays open through all the runs, unlike the network lines, which are
        // opened and released in each.
        local.initLine(localUnit.device());
        NetworkLine rfc2217, raw;
        std::vector<double> localSend, localRead, rfcSend, rawSend, rfcRead, rawRead, rfcOpen, rawOpen;
        bool running = rfcServer.running() && rawServer.running();
        // If either server failed to start, no round is run: the lists stay empty and clean is
        // false.
        for (int i = 0; i < runs && running; ++i) {
            localSend.push_back(timed([&] { sendPrograms(table, local, reporter); }));
            ProgramTable back;
            localRead.push_back(timed([&] { readPrograms(back, local, reporter); }));
            // A connection is made, used and ended as a command of the command line does.
            rfcOpen.push_back(timed([&] { rfc2217.open(rfcServer.rfc2217()); }));
            rfcSend.push_back(timed([&] { sendPrograms(table, rfc2217, reporter); }));
            rfcRead.push_back(timed([&] { readPrograms(back, rfc2217, reporter); }));
            rfc2217.release();
            // Connecting is timed by itself, so the send ratios hold none of it.
            rawOpen.push_back(timed([&] { raw.open(rawServer.raw()); }));
            rawSend.push_back(timed([&] { sendPrograms(table, raw, reporter); }));
            rawRead.push_back(timed([&] { readPrograms(back, raw, reporter); }));
            raw.release();
        }
        local.releaseLine();
        // One failed exchange in any round, local or not, fails both ratio rows.
        bool clean = reporter.failures == 0 && running;
        // Works on a copy: 0.012 s becomes 12 ms and the caller's list stays in seconds.
        auto toMs = [](std::vector<double> v) {
            for (double& x : v) x *= 1000;
            return v;
        };
        // Rows with an empty goal are for information and are passed as ok; only the two ratios
        // are judged.
        printRow({"send programs, local paced unit (s)", localSend, "", true});
        printRow({"send via ser2net RFC 2217 (s)", rfcSend, "", true});
        printRow({"send via ser2net raw TCP (s)", rawSend, "", true});
        std::vector<double> rfcRatio = ratios(rfcSend, localSend), rawRatio = ratios(rawSend, localSend);
        // clean is tested first, so the median of an empty list is not taken here when no round
        // was run.
        printRow({"send via ser2net RFC 2217 / local send", rfcRatio, goal, clean && median(rfcRatio) <= 1.02});
        printRow({"send via ser2net raw TCP / local send", rawRatio, goal, clean && median(rawRatio) <= 1.02});
        printRow({"read programs, local paced unit (s)", localRead, "", true});
        printRow({"read via ser2net RFC 2217 (s)", rfcRead, "", true});
        printRow({"read via ser2net raw TCP (s)", rawRead, "", true});
        printRow({"connect and set up, RFC 2217 (ms)", toMs(rfcOpen), "", true});
        printRow({"connect and greeting, raw TCP (ms)", toMs(rawOpen), "", true});
        if (!clean)
            std::fprintf(stderr, "zevlon7-network-bench: %d exchanges failed%s\n", reporter.failures,
                         running ? "" : "; ser2net did not start");
    }
    // By now the block has ended, and with it the servers and units that were given paths in dir.
    std::filesystem::remove_all(dir);
    return 0;
}
