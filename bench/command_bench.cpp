// Times the command line's send against the simulated unit: the command's own cost around the
// exchange on an unpaced line, and a whole send on a line paced at 2400 baud; prints one table.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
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
#include "device/serial_line.h"
#include "device/transfers.h"
#include "programs/program_file.h"
#include "tests/device/unit_process.h"

namespace {

using Clock = std::chrono::steady_clock;

class QuietReporter : public Reporter {
public:
    void report(MessageKind, std::string_view) override {}
};

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The program with `args` as a shell starts it, output to /dev/null; its wall time in seconds,
// from the fork to its end, and whether it ended with 0.
double timedRun(std::vector<std::string> args, bool& ok) {
    std::vector<char*> argv{const_cast<char*>(ZEVLON7_BIN)};
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    auto start = Clock::now();
    pid_t child = fork();
    if (child == 0) {
        int null = open("/dev/null", O_RDWR);
        for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) dup2(null, fd);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    double seconds = secondsSince(start);
    ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return seconds;
}

double timedCommand(const std::string& file, const std::string& device, bool& ok) {
    return timedRun({"send", file, "--port", device}, ok);
}

BenchRow upTo(const std::string& what, std::vector<double> values, double goal, const char* goalText) {
    return {what, values, goalText, !values.empty() && median(values) <= goal};
}

}  // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::atoi(argv[1]) : 5;
    if (runs < 1) runs = 1;
    int fastRuns = std::max(runs, 20);  // a command is over in milliseconds; the machine's noise is as large
    std::string dir = (std::filesystem::temp_directory_path() / ("zv-command-bench-" + std::to_string(getpid())));
    std::filesystem::create_directories(dir);
    std::string file = dir + "/programs.dat";
    ProgramTable table = sampleTable();
    {
        std::FILE* f = std::fopen(file.c_str(), "wb");
        std::string text = formatProgramFile(table);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    bool ok = true;
    std::vector<BenchRow> rows;
    {
        std::vector<double> version;
        for (int i = 0; i < fastRuns; ++i) version.push_back(timedRun({"--version"}, ok) * 1000);
        rows.push_back({"zevlon7 --version, start to end (ms)", version, ""});
    }
    {
        UnitProcess unit({"--no-pacing", "--state", dir + "/unpaced.state"});
        std::vector<double> command, library, around;
        QuietReporter quiet;
        for (int i = 0; i < fastRuns; ++i) {
            double c = timedCommand(file, unit.device(), ok);
            unit.nextLine(5000);  // the unit's account of it, read so that its output never fills up
            SerialLine line;
            line.initLine(unit.device());
            auto start = Clock::now();
            sendPrograms(table, line, quiet);
            double l = secondsSince(start);
            line.releaseLine();
            unit.nextLine(5000);
            command.push_back((c - 0.200) * 1000);
            library.push_back((l - 0.200) * 1000);
            around.push_back((c - l) * 1000);
        }
        rows.push_back(upTo("send command, unpaced, beyond 200 ms (ms)", command, 5.0, "median <= 5"));
        rows.push_back({"send in the program, unpaced, past 200 ms (ms)", library, ""});
        rows.push_back({"send command minus the program's send (ms)", around, ""});
    }
    {
        UnitProcess unit({"--state", dir + "/paced.state"});
        std::vector<double> seconds;
        for (int i = 0; i < runs; ++i) {
            seconds.push_back(timedCommand(file, unit.device(), ok));
            unit.nextLine(5000);
        }
        bool met = !seconds.empty() && *std::min_element(seconds.begin(), seconds.end()) >= 2.300 * 0.99 &&
                   median(seconds) <= 2.300 * 1.01;
        rows.push_back({"send command, paced unit (s)", seconds, "2.2770-2.3230", met});
    }
    if (!(argc > 2 && std::string(argv[2]) == "--no-header")) printHeader();
    for (const BenchRow& r : rows) printRow(r);
    if (!ok) std::printf("a command did not end with 0: the figures are not of a whole send\n");
    std::filesystem::remove_all(dir);
    return ok ? 0 : 1;
}
