// Times the program on a terminal of our own: its first screen against a bare ncursesw program,
// keys to the changed screen, its idle cost and its peak memory; prints rows of the bench table.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "bench/bench_table.h"
#include "bench/pty_program.h"
#include "tests/device/unit_process.h"

namespace {

using namespace std::chrono_literals;

constexpr auto quiet = 150ms;  // output that pauses this long is taken as finished
constexpr auto startQuiet = 200ms;
constexpr auto deadline = 5000ms;

double ms(BenchClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::string workDir(const std::string& base, const std::string& name) {
    std::string d = base + "/" + name;
    std::filesystem::create_directories(d);
    std::ofstream(d + "/zevlon7.cfg") << "Soros port: COM1";
    std::filesystem::copy_file(ZEVLON7_HELP, d + "/zevlon7.hlp", std::filesystem::copy_options::overwrite_existing);
    return d;
}

// A screen rebuilt from bytes it did not understand cannot be trusted; say so beside the table.
void checkUnderstood(const PtyProgram& p) {
    if (int n = p.screen().unknownSequences())
        std::fprintf(stderr, "warning: %d control sequences not understood; screens may be wrong\n", n);
}

void dump(const char* why, const PtyProgram& p) {
    std::fprintf(stderr, "%s; the screen:\n", why);
    for (int y = 0; y < ScreenModel::height; ++y) std::fprintf(stderr, "|%s|\n", p.screen().row(y).c_str());
}

// A key and the text the screen must show once it has been handled ("" when anything goes).
// A transfer holds the screen still while it runs, so a pause alone does not end the wait.
bool step(PtyProgram& p, const std::string& key, const std::string& expect) {
    p.write(key);
    auto end = BenchClock::now() + deadline;
    PtyProgram::Settled s;
    do {
        s = p.settle(quiet, std::chrono::duration_cast<std::chrono::milliseconds>(end - BenchClock::now()));
    } while (!expect.empty() && !p.screen().shows(expect) && BenchClock::now() < end);
    if (!s.settled || (!expect.empty() && !p.screen().shows(expect))) {
        dump(("no \"" + expect + "\" after a key").c_str(), p);
        return false;
    }
    return true;
}

std::string shellQuoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// A private tmux server whose one 80 x 25 pane waits on a FIFO before it starts a program, and a
// client of it attached to a terminal of our own: the client's screen is what the pane shows.
class TmuxPane {
public:
    TmuxPane(const std::string& dir, const std::string& ports) : dir(dir), ports(ports) {
        socket = "zv-bench-" + std::to_string(getpid());
        fifo = dir + "/go";
        mkfifo(fifo.c_str(), 0600);
        config = dir + "/tmux.conf";
        std::ofstream(config) << "set -g status off\nset -g default-terminal tmux-256color\nset -g remain-on-exit on\n";
    }
    ~TmuxPane() { tmux("kill-server"); }

    // Makes the pane wait for `path`; true when the client shows the waiting pane.
    bool prepare(const std::string& path) {
        std::string command = shellQuoted("read go < " + shellQuoted(fifo) + "; exec " + shellQuoted(path));
        if (!client) {
            tmux("-f " + shellQuoted(config) + " new-session -d -x 80 -y 25 -s bench -c " + shellQuoted(dir) +
                 " -e LANG=C.UTF-8 -e LC_ALL=C.UTF-8 -e ZEVLON7_PORTS=" + shellQuoted(ports) + " sh -c " + command);
            client = std::make_unique<PtyProgram>(
                std::vector<std::string>{TMUX_PATH, "-L", socket, "attach-session", "-t", "bench"}, dir);
        } else {
            tmux("respawn-pane -k -t bench sh -c " + command);
        }
        return client->settle(startQuiet, deadline).settled;
    }

    // Lets the pane's program start; the time from then to the complete screen in the client.
    double run(const std::string& lastText) {
        auto t0 = BenchClock::now();
        int fd = open(fifo.c_str(), O_WRONLY);
        if (fd < 0 || ::write(fd, "\n", 1) != 1) return 0;
        close(fd);
        PtyProgram::Settled s = client->settle(startQuiet, deadline);
        if (!s.settled || client->screen().row(24).find(lastText) == std::string::npos) {
            dump("the first screen did not come in tmux", *client);
            return 0;
        }
        checkUnderstood(*client);
        return ms(s.complete - t0);
    }

private:
    std::string dir, ports, socket, fifo, config;
    std::unique_ptr<PtyProgram> client;
    void tmux(const std::string& args) {
        std::string line = std::string(TMUX_PATH) + " -L " + socket + " " + args + " >/dev/null 2>&1";
        if (std::system(line.c_str()) != 0 && args != "kill-server")
            std::fprintf(stderr, "tmux %s failed\n", args.c_str());
    }
};

// Summed over the program's threads: CPU time, context switches.
struct Usage {
    double cpuSeconds = 0;
    long switches = 0;
};

Usage usage(pid_t pid) {
    Usage u;
    std::string base = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = opendir(base.c_str());
    if (!d) return u;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        std::ifstream sched(base + "/" + e->d_name + "/schedstat");
        double ns = 0;
        sched >> ns;
        u.cpuSeconds += ns / 1e9;
        std::ifstream status(base + "/" + e->d_name + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                u.switches += std::atol(line.substr(line.find(':') + 1).c_str());
    }
    closedir(d);
    return u;
}

long statusField(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0) return std::atol(line.substr(field.size() + 1).c_str());
    return -1;
}

struct Bench {
    std::string base, program = ZEVLON7_BIN, bare = ZEVLON7_BARE;
    int runs;
    std::vector<BenchRow> rows;

    // A start is over in milliseconds and the machine's noise is of the same size: take many.
    int startRuns() const { return std::max(2 * runs, 20); }

    // Start to the complete first screen, the program and the yardstick taken in turns; beside
    // them the yardstick with the C++ runtime loaded and the program with that runtime inside.
    void firstScreen() {
        BenchRow own{"first screen, zevlon7 (ms)", {}, "<= 20", true};
        BenchRow yard{"first screen, bare ncursesw (ms)", {}, "", true};
        BenchRow ratio{"first screen, zevlon7 / bare", {}, "<= 1.5", true};
        BenchRow ownFirst{"first byte of output, zevlon7 (ms)", {}, "", true};
        BenchRow yardFirst{"first byte of output, bare ncursesw (ms)", {}, "", true};
        BenchRow yardCxx{"first screen, bare + C++ runtime (ms)", {}, "", true};
        BenchRow ownStatic{"first screen, zevlon7, static C++ runtime (ms)", {}, "", true};
        BenchRow staticRatio{"first screen, zevlon7 static runtime / bare", {}, "", true};
        std::string dir = workDir(base, "start");
        for (int i = 0; i < startRuns(); ++i) {
            auto [b, bFirst] = start(bare, dir, "F10-Quit", &bareMemory);
            auto [z, zFirst] = start(program, dir, "F10-Kilépés", nullptr);
            double bc = start(ZEVLON7_BARE_CXX, dir, "F10-Quit", nullptr).first;
            double zs = start(ZEVLON7_STATIC_RUNTIME, dir, "F10-Kilépés", nullptr).first;
            if (b <= 0 || z <= 0 || bc <= 0 || zs <= 0) continue;
            yard.values.push_back(b);
            own.values.push_back(z);
            ratio.values.push_back(z / b);
            yardFirst.values.push_back(bFirst);
            ownFirst.values.push_back(zFirst);
            yardCxx.values.push_back(bc);
            ownStatic.values.push_back(zs);
            staticRatio.values.push_back(zs / b);
        }
        own.ok = !own.values.empty() && median(own.values) <= 20;
        ratio.ok = !ratio.values.empty() && median(ratio.values) <= 1.5;
        rows.insert(rows.end(), {own, yard, ratio, ownFirst, yardFirst, yardCxx, ownStatic, staticRatio});
        firstScreenInTmux(dir);
    }

    // The same in a tmux pane: from the FIFO's release to the client showing the complete screen.
    void firstScreenInTmux(const std::string& dir) {
        BenchRow own{"first screen in tmux, zevlon7 (ms)", {}, "<= 20", true};
        BenchRow yard{"first screen in tmux, bare ncursesw (ms)", {}, "", true};
        BenchRow ratio{"first screen in tmux, zevlon7 / bare", {}, "<= 1.5", true};
        TmuxPane pane(dir, dir + "/com1");
        for (int i = 0; i < startRuns(); ++i) {
            double b = pane.prepare(bare) ? pane.run("F10-Quit") : 0;
            double z = pane.prepare(program) ? pane.run("F10-Kilépés") : 0;
            if (b <= 0 || z <= 0) continue;
            yard.values.push_back(b);
            own.values.push_back(z);
            ratio.values.push_back(z / b);
        }
        own.ok = !own.values.empty() && median(own.values) <= 20;
        ratio.ok = !ratio.values.empty() && median(ratio.values) <= 1.5;
        rows.insert(rows.end(), {own, yard, ratio});
    }

    // The times from the start to the complete screen and to the first byte written.
    std::pair<double, double> start(const std::string& path, const std::string& dir, const std::string& lastText,
                                    BenchRow* memory) {
        PtyProgram p({path}, dir, {{"ZEVLON7_PORTS", dir + "/com1"}});
        PtyProgram::Settled s = p.settle(startQuiet, deadline);
        if (!s.settled || p.screen().row(24).find(lastText) == std::string::npos) {
            dump("the first screen did not come", p);
            return {0, 0};
        }
        checkUnderstood(p);
        if (memory) memory->values.push_back(double(statusField(p.pid(), "VmHWM")));
        return {ms(s.complete - p.started()), ms(s.first - p.started())};
    }

    // Each key's time from its write to the read that completed the screen.
    void keyToScreen() {
        BenchRow menu{"key to screen: Alt+S opens the menu (ms)", {}, "median <= 5", true};
        BenchRow cluster{"key to screen: Down/Up in the table (ms)", {}, "median <= 5", true};
        BenchRow typing{"key to screen: typing in the editor (ms)", {}, "median <= 5", true};
        std::string dir = workDir(base, "keys");
        PtyProgram p({program}, dir, {{"ZEVLON7_PORTS", dir + "/com1"}});
        p.settle(startQuiet, deadline);
        int n = std::max(2 * runs, 20);
        auto timedKey = [&](const std::string& key, BenchRow& row) {
            auto sent = BenchClock::now();
            p.write(key);
            PtyProgram::Settled s = p.settle(quiet, deadline);
            if (s.settled && s.changed) row.values.push_back(ms(s.complete - sent));
            else dump("a key changed nothing", p);
        };
        for (int i = 0; i < n; ++i) {
            timedKey(keys::alt('s'), menu);
            if (!p.screen().shows("Készítö")) dump("no menu", p);
            step(p, keys::esc, "");
        }
        if (step(p, keys::f4, "Programtáblázat")) {
            for (int i = 0; i < n; ++i) timedKey(i % 2 ? keys::up : keys::down, cluster);
            if (step(p, keys::enter, ".Program") && step(p, keys::alt('r'), ""))
                for (int i = 0; i < n; ++i) timedKey(i % 2 ? "\x7f" : "1", typing);
        }
        checkUnderstood(p);
        for (BenchRow* r : {&menu, &cluster, &typing}) {
            r->ok = !r->values.empty() && median(r->values) <= 5;
            rows.push_back(*r);
        }
    }

    // CPU time and context switches over 10 s, on the main screen and in the program table.
    void idle() {
        BenchRow mainCpu{"idle 10 s, main screen: CPU (%)", {}, "0", true};
        BenchRow mainWake{"idle 10 s, main screen: wake-ups (/s)", {}, "0", true};
        BenchRow dialogCpu{"idle 10 s, program table: CPU (%)", {}, "0", true};
        BenchRow dialogWake{"idle 10 s, program table: wake-ups (/s)", {}, "0", true};
        std::string dir = workDir(base, "idle");
        PtyProgram p({program}, dir, {{"ZEVLON7_PORTS", dir + "/com1"}});
        p.settle(startQuiet, deadline);
        auto window = [&](BenchRow& cpu, BenchRow& wake) {
            Usage before = usage(p.pid());
            auto t0 = BenchClock::now();
            p.settle(10s, 10s + quiet);
            double seconds = std::chrono::duration<double>(BenchClock::now() - t0).count();
            Usage after = usage(p.pid());
            cpu.values.push_back(100 * (after.cpuSeconds - before.cpuSeconds) / seconds);
            wake.values.push_back(double(after.switches - before.switches) / seconds);
        };
        int windows = std::max(1, std::min(runs, 3));
        for (int i = 0; i < windows; ++i) window(mainCpu, mainWake);
        if (step(p, keys::f4, "Programtáblázat"))
            for (int i = 0; i < windows; ++i) window(dialogCpu, dialogWake);
        // Zero within what one window can show: one switch in ten seconds is below 0.1 /s.
        for (BenchRow* r : {&mainCpu, &dialogCpu}) r->ok = !r->values.empty() && median(r->values) < 0.01;
        for (BenchRow* r : {&mainWake, &dialogWake}) r->ok = !r->values.empty() && median(r->values) < 0.1;
        rows.insert(rows.end(), {mainCpu, mainWake, dialogCpu, dialogWake});
    }

    // Every dialog once, then VmHWM while the unsaved-changes question is up.
    void memory() {
        BenchRow peak{"peak memory, every dialog once (kB)", {}, "", true};
        for (int i = 0; i < runs; ++i) {
            long kb = memoryRun(i);
            if (kb > 0) peak.values.push_back(double(kb));
        }
        peak.ok = !peak.values.empty();
        rows.push_back(peak);
        rows.push_back(bareMemory);
    }

    long memoryRun(int i) {
        std::string dir = workDir(base, "memory" + std::to_string(i));
        UnitProcess first({"--no-pacing", "--state", dir + "/first.state"});
        UnitProcess second({"--no-pacing", "--state", dir + "/second.state"});
        PtyProgram p({program}, dir, {{"ZEVLON7_PORTS", first.device() + ":" + second.device()}});
        p.settle(startQuiet, deadline);
        const std::vector<std::pair<std::string, std::string>> script = {
            {keys::f4, "Programtáblázat"},
            {keys::enter, " 1.Program"},
            {keys::alt('l'), ""},
            {" ", ""},
            {keys::alt('k'), "Idözítés beállítás"},  // equal times make it a pulse program
            {keys::alt('i'), ""},
            {"5", ""},
            {keys::alt('k'), "Programtáblázat"},
            {keys::esc, ""},
            {keys::f2, "File mentés"},
            {keys::esc, ""},
            {keys::f3, "File betöltés"},
            {keys::esc, ""},
            {keys::alt('o'), "Soros port beállítása"},
            {keys::enter, "COM 2"},
            {keys::esc, ""},
            {keys::alt('m'), "Dátum letöltése"},
            {keys::enter, "Aktuális dátum:"},
            {keys::enter, "OK"},
            {keys::enter, ""},
            {keys::alt('m'), "Programok letöltése"},
            {keys::down + keys::enter, "a mikrogépbe"},
            {keys::enter, "OK"},
            {keys::enter, ""},
            {keys::alt('m'), "Programok beolvasása"},
            {keys::down + keys::down + keys::enter, "a mikrogépböl"},
            {keys::enter, "Programtáblázat"},  // what was read opens in the table
            {keys::esc, ""},
            {keys::f1, "Help"},
            {keys::esc, ""},
            {keys::alt('s'), "Készítö"},
            {keys::down + keys::enter, "About"},
            {keys::esc, ""},
            {keys::f10, "Programok nincsenek elmentve !"},
        };
        for (auto& [key, expect] : script)
            if (!step(p, key, expect)) return 0;
        long kb = statusField(p.pid(), "VmHWM");
        p.write(keys::alt('n'));
        if (p.waitExit(deadline) != 0) std::fprintf(stderr, "the program did not end after \"Nem\"\n");
        return kb;
    }

    // Taken with the first screens, printed beside the program's peak.
    BenchRow bareMemory{"peak memory, bare ncursesw (kB)", {}, "", true};
};

}  // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::atoi(argv[1]) : 5;
    if (runs < 1) runs = 1;
    Bench bench;
    bench.runs = runs;
    bench.base = (std::filesystem::temp_directory_path() / ("zv-screen-bench-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(bench.base);
    bench.firstScreen();
    bench.keyToScreen();
    bench.idle();
    bench.memory();
    bool header = !(argc > 2 && std::string(argv[2]) == "--no-header");
    if (header) printHeader();
    for (const BenchRow& r : bench.rows) printRow(r);
    std::filesystem::remove_all(bench.base);
    return 0;
}
