// Times the serial line and the exchanges against the simulated unit; prints one table.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_table.h"
#include "bench/sample_table.h"
#include "conventions/dialog_host.h"
#include "device/serial_line.h"
#include "device/transfers.h"
#include "tests/device/unit_process.h"

namespace {

using Clock = std::chrono::steady_clock;

class QuietHost : public DialogHost {
public:
    int messages = 0;
    // Answers at once with 11, so a dialog raised during an exchange does not hold up the timing.
    uint16_t executeDialog(TDialog*, void*) override { return 11; }
    uint16_t execView(TDialog*) override { return 11; }
    void messageBox(std::string_view, uint16_t) override { ++messages; }
};

struct Row {
    const char* what;
    double goalLow, goalHigh;
    std::vector<double> seconds;
};

template <typename F>
double timed(F&& f) {
    auto start = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// No run may end before the goal's low end (that would be a fault, not noise); the busy machine
// only ever delays a run, so the median is held to the high end.
void print(const Row& r) {
    char goal[32];
    std::snprintf(goal, sizeof goal, "%.4f-%.4f", r.goalLow, r.goalHigh);
    // An empty row fails before min_element is dereferenced. With the goal 4.000 to 4.008, runs of
    // 4.001, 4.003 and 4.020 pass, as the shortest is 4.001 and the median 4.003; a single 3.999
    // among them would fail the row.
    bool ok = !r.seconds.empty() && *std::min_element(r.seconds.begin(), r.seconds.end()) >= r.goalLow &&
              median(r.seconds) <= r.goalHigh;
    printRow({r.what, r.seconds, goal, ok});
}

}  // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::atoi(argv[1]) : 3;
    if (runs < 1) runs = 1;
    std::string dir = (std::filesystem::temp_directory_path() / ("zv-bench-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(dir);
    QuietHost host;
    ProgramTable table = sampleTable();
    std::vector<Row> rows;

    {
        Row r{"receive time-out, no unit (s)", 4.000, 4.008, {}};
        // Nothing is ever written to the master, so receiveByte has to wait out its whole
        // time-out. The terminal must be granted and unlocked before initLine opens it by name.
        int master = posix_openpt(O_RDWR | O_NOCTTY);
        grantpt(master);
        unlockpt(master);
        SerialLine line;
        line.initLine(ptsname(master));
        for (int i = 0; i < runs; ++i) r.seconds.push_back(timed([&] { line.receiveByte(); }));
        // The line lets go of the terminal while its master is still open.
        line.releaseLine();
        close(master);
        rows.push_back(r);
    }
    {
        UnitProcess unit({"--state", dir + "/paced.state"});
        SerialLine line;
        line.initLine(unit.device());
        // One per cent either way: 2.277 to 2.323 s for sending, 2.0711 to 2.1129 s for reading.
        Row send{"send programs, paced unit (s)", 2.300 * 0.99, 2.300 * 1.01, {}};
        Row read{"read programs, paced unit (s)", 2.092 * 0.99, 2.092 * 1.01, {}};
        for (int i = 0; i < runs; ++i) {
            send.seconds.push_back(timed([&] { sendPrograms(table, line, host); }));
            // A new table for each read, made outside the timed call.
            ProgramTable back;
            read.seconds.push_back(timed([&] { readPrograms(back, line, host); }));
        }
        line.releaseLine();
        rows.push_back(send);
        rows.push_back(read);
    }
    {
        UnitProcess unit({"--no-pacing", "--state", dir + "/unpaced.state"});
        SerialLine line;
        line.initLine(unit.device());
        Row r{"send programs, unpaced, beyond 200 ms (s)", 0.0, 0.005, {}};
        // Only the time beyond 200 ms is kept: a send of 0.203 s gives 0.003 and is within the
        // goal, one of 0.199 s gives -0.001 and falls below the low end of 0.
        for (int i = 0; i < runs; ++i) r.seconds.push_back(timed([&] { sendPrograms(table, line, host); }) - 0.200);
        line.releaseLine();
        rows.push_back(r);
    }
    if (!(argc > 2 && std::string(argv[2]) == "--no-header")) printHeader();
    for (const Row& r : rows) print(r);
    std::filesystem::remove_all(dir);
    return 0;
}
