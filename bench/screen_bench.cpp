// Times the program on a terminal of our own: its first screen against a bare ncursesw program,
// keys to the changed screen, its idle cost and its peak memory; prints rows of the bench table.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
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

// A key of a measured cycle: its bytes, whether it is timed, and a text the screen must show after it.
struct KeyStep {
    std::string key;
    bool timed;
    std::string expect;
};

constexpr auto keyQuiet = 15ms;  // the screen after a key is known: the pause only has to be sure
constexpr int keySamples = 500;

double percentile99(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[size_t(std::ceil(0.99 * double(v.size()))) - 1];
}

// A program taking keys in a cycle, each key timed to the screen it left when the cycle was learnt.
struct KeyedProgram {
    KeyedProgram(const std::string& path, const std::string& dir, const std::map<std::string, std::string>& env,
                 std::string name)
        : p(std::make_unique<PtyProgram>(std::vector<std::string>{path}, dir, env)), name(std::move(name)) {}
    std::unique_ptr<PtyProgram> p;
    std::string name;
    std::vector<KeyStep> cycle;
    std::vector<ScreenModel> screens;  // after each step of the cycle
    size_t at = 0;
    std::vector<double> samples;

    // Goes through the cycle once, slowly, to learn the screen each key leaves.
    bool learn(const std::vector<KeyStep>& steps) {
        cycle = steps;
        screens.clear();
        at = 0;
        for (const KeyStep& s : cycle) {
            if (!step(*p, s.key, s.expect)) return false;
            screens.push_back(p->screen());
        }
        return true;
    }

    // The next timed key into `into`, then the untimed keys after it.
    void next(std::vector<double>& into) {
        bool timedDone = false;
        while (!cycle.empty() && !(timedDone && cycle[at].timed)) {
            const KeyStep& s = cycle[at];
            auto sent = BenchClock::now();
            p->write(s.key);
            PtyProgram::Settled r = p->settleTo(screens[at], keyQuiet, deadline);
            if (!r.settled) dump(("the screen after a key of " + name + " did not come").c_str(), *p);
            else if (s.timed && r.changed) into.push_back(ms(r.complete - sent));
            timedDone = timedDone || s.timed;
            at = (at + 1) % cycle.size();
        }
    }
};

struct Bench {
    std::string base, program = ZEVLON7_BIN, bare = ZEVLON7_BARE;
    std::string before;  // an earlier build of the program to measure beside it; empty for none
    int runs;
    std::vector<BenchRow> rows;

    // A start is over in milliseconds and the machine's noise is of the same size: take many.
    int startRuns() const { return std::max(2 * runs, 20); }

    // Start to the complete first screen, the program and the yardstick taken in turns; beside
    // them the yardstick with the C++ runtime loaded and the program with that runtime inside, and
    // the build before when given.
    void firstScreen() {
        BenchRow own{"first screen, zevlon7 (ms)", {}, "<= 20", true};
        BenchRow yard{"first screen, bare ncursesw (ms)", {}, "", true};
        BenchRow ratio{"first screen, zevlon7 / bare", {}, "<= 1.5", true};
        BenchRow old{"first screen, before (ms)", {}, "", true};
        BenchRow oldRatio{"first screen, before / bare", {}, "", true};
        BenchRow ownBytes{"first screen, bytes written, zevlon7", {}, "", true};
        BenchRow yardBytes{"first screen, bytes written, bare ncursesw", {}, "", true};
        BenchRow oldBytes{"first screen, bytes written, before", {}, "", true};
        BenchRow ownFirst{"first byte of output, zevlon7 (ms)", {}, "", true};
        BenchRow yardFirst{"first byte of output, bare ncursesw (ms)", {}, "", true};
        BenchRow yardCxx{"first screen, bare + C++ runtime (ms)", {}, "", true};
        BenchRow ownStatic{"first screen, zevlon7, static C++ runtime (ms)", {}, "", true};
        BenchRow staticRatio{"first screen, zevlon7 static runtime / bare", {}, "", true};
        std::string dir = workDir(base, "start");
        for (int i = 0; i < startRuns(); ++i) {
            Start b = start(bare, dir, "F10-Quit", &bareMemory);
            Start z = start(program, dir, "F10-Kilépés", nullptr);
            Start bc = start(ZEVLON7_BARE_CXX, dir, "F10-Quit", nullptr);
            Start zs = start(ZEVLON7_STATIC_RUNTIME, dir, "F10-Kilépés", nullptr);
            Start e = before.empty() ? Start{} : start(before, dir, "F10-Kilépés", nullptr);
            if (b.complete <= 0 || z.complete <= 0 || bc.complete <= 0 || zs.complete <= 0) continue;
            yard.values.push_back(b.complete);
            own.values.push_back(z.complete);
            ratio.values.push_back(z.complete / b.complete);
            yardBytes.values.push_back(double(b.bytes));
            ownBytes.values.push_back(double(z.bytes));
            yardFirst.values.push_back(b.first);
            ownFirst.values.push_back(z.first);
            yardCxx.values.push_back(bc.complete);
            ownStatic.values.push_back(zs.complete);
            staticRatio.values.push_back(zs.complete / b.complete);
            if (e.complete <= 0) continue;
            old.values.push_back(e.complete);
            oldRatio.values.push_back(e.complete / b.complete);
            oldBytes.values.push_back(double(e.bytes));
        }
        own.ok = !own.values.empty() && median(own.values) <= 20;
        ratio.ok = !ratio.values.empty() && median(ratio.values) <= 1.5;
        rows.insert(rows.end(), {own, yard, ratio});
        if (!before.empty()) rows.insert(rows.end(), {old, oldRatio});
        rows.insert(rows.end(), {ownBytes, yardBytes});
        if (!before.empty()) rows.push_back(oldBytes);
        rows.insert(rows.end(), {ownFirst, yardFirst, yardCxx, ownStatic, staticRatio});
        firstScreenInTmux(dir);
    }

    // The same in a tmux pane: from the FIFO's release to the client showing the complete screen.
    void firstScreenInTmux(const std::string& dir) {
        BenchRow own{"first screen in tmux, zevlon7 (ms)", {}, "<= 20", true};
        BenchRow yard{"first screen in tmux, bare ncursesw (ms)", {}, "", true};
        BenchRow ratio{"first screen in tmux, zevlon7 / bare", {}, "<= 1.4", true};
        BenchRow old{"first screen in tmux, before (ms)", {}, "", true};
        BenchRow oldRatio{"first screen in tmux, before / bare", {}, "", true};
        TmuxPane pane(dir, dir + "/com1");
        for (int i = 0; i < startRuns(); ++i) {
            double b = pane.prepare(bare) ? pane.run("F10-Quit") : 0;
            double z = pane.prepare(program) ? pane.run("F10-Kilépés") : 0;
            double e = !before.empty() && pane.prepare(before) ? pane.run("F10-Kilépés") : 0;
            if (b <= 0 || z <= 0) continue;
            yard.values.push_back(b);
            own.values.push_back(z);
            ratio.values.push_back(z / b);
            if (e <= 0) continue;
            old.values.push_back(e);
            oldRatio.values.push_back(e / b);
        }
        own.ok = !own.values.empty() && median(own.values) <= 20;
        ratio.ok = !ratio.values.empty() && median(ratio.values) <= 1.4;
        rows.insert(rows.end(), {own, yard, ratio});
        if (!before.empty()) rows.insert(rows.end(), {old, oldRatio});
    }

    // The times from the start to the complete screen and to the first byte written, and the bytes
    // written up to the pause.
    struct Start {
        double complete = 0, first = 0;
        size_t bytes = 0;
    };
    Start start(const std::string& path, const std::string& dir, const std::string& lastText, BenchRow* memory) {
        PtyProgram p({path}, dir, {{"ZEVLON7_PORTS", dir + "/com1"}});
        PtyProgram::Settled s = p.settle(startQuiet, deadline);
        if (!s.settled || p.screen().row(24).find(lastText) == std::string::npos) {
            dump("the first screen did not come", p);
            return {};
        }
        checkUnderstood(p);
        if (memory) memory->values.push_back(double(statusField(p.pid(), "VmHWM")));
        return {ms(s.complete - p.started()), ms(s.first - p.started()), p.bytesRead()};
    }

    // Each key's time from its write to the read that completed the screen, the program (and the
    // build before it, when given) taken in turns with the bare program's echo.
    void keyToScreen() {
        std::string dir = workDir(base, "keys");
        std::map<std::string, std::string> env{{"ZEVLON7_PORTS", dir + "/com1"}};
        KeyedProgram yard(bare, dir, env, "bare");
        KeyedProgram own(program, dir, env, "zevlon7");
        std::unique_ptr<KeyedProgram> earlier;
        if (!before.empty()) earlier = std::make_unique<KeyedProgram>(before, dir, env, "before");
        std::vector<KeyedProgram*> programs{&own};
        if (earlier) programs.push_back(earlier.get());
        for (KeyedProgram* k : {&yard, &own, earlier.get()})
            if (k) k->p->settle(startQuiet, deadline);
        const std::vector<KeyStep> echo{{"1", true, ""}, {"\x7f", true, ""}};
        yard.learn(echo);
        BenchRow bareAll{"key to screen: bare ncursesw echo (ms)", {}, "", true};
        struct Case {
            const char* name;
            std::vector<std::pair<std::string, std::string>> way;  // keys that lead there, each with its text
            std::vector<KeyStep> cycle;
        };
        const Case cases[] = {
            {"Alt+S opens the menu", {}, {{keys::alt('s'), true, "Készítö"}, {keys::esc, false, ""}}},
            {"Down/Up in the table", {{keys::f4, "Programtáblázat"}}, {{keys::down, true, ""}, {keys::up, true, ""}}},
            {"typing in the editor",
             {{keys::enter, ".Program"}, {keys::alt('r'), ""}},
             {{"1", true, ""}, {"\x7f", true, ""}}},
        };
        for (const Case& c : cases) {
            bool ready = true;
            for (KeyedProgram* k : programs) {
                for (auto& [key, text] : c.way) ready = ready && step(*k->p, key, text);
                ready = ready && k->learn(c.cycle);
            }
            if (!ready) continue;
            std::vector<double> bareHere;
            for (int i = 0; i < keySamples; ++i) {
                yard.next(bareHere);
                for (KeyedProgram* k : programs) k->next(k->samples);
            }
            bareAll.values.insert(bareAll.values.end(), bareHere.begin(), bareHere.end());
            keyRows(c.name, own, bareHere, earlier.get());
            for (KeyedProgram* k : programs) k->samples.clear();
        }
        for (KeyedProgram* k : {&yard, &own, earlier.get()})
            if (k) checkUnderstood(*k->p);
        rows.push_back(bareAll);
    }

    // A case's rows: the program's keys, their ratio to the echo beside them, their 99th percentile,
    // and the same of the build before, whose 99th percentile the program's must not exceed.
    void keyRows(const std::string& name, const KeyedProgram& own, const std::vector<double>& echo,
                 const KeyedProgram* earlier) {
        BenchRow keysRow{"key to screen: " + name + " (ms)", own.samples, "median <= 5", true};
        keysRow.ok = !own.samples.empty() && median(own.samples) <= 5;
        BenchRow ratio{"  ... / bare echo (medians)", {}, "<= 1.3", true};
        if (!own.samples.empty() && !echo.empty()) ratio.values.push_back(median(own.samples) / median(echo));
        ratio.ok = !ratio.values.empty() && ratio.values[0] <= 1.3;
        BenchRow tail{"  ... 99th percentile (ms)", {}, earlier ? "<= before's" : "", true};
        if (!own.samples.empty()) tail.values.push_back(percentile99(own.samples));
        rows.insert(rows.end(), {keysRow, ratio, tail});
        if (!earlier) return;
        BenchRow old{"  ... before (ms)", earlier->samples, "", true};
        BenchRow oldRatio{"  ... before / bare echo (medians)", {}, "", true};
        if (!earlier->samples.empty() && !echo.empty())
            oldRatio.values.push_back(median(earlier->samples) / median(echo));
        BenchRow oldTail{"  ... before, 99th percentile (ms)", {}, "", true};
        if (!earlier->samples.empty()) oldTail.values.push_back(percentile99(earlier->samples));
        rows.back().ok = !tail.values.empty() && !oldTail.values.empty() && tail.values[0] <= oldTail.values[0];
        rows.insert(rows.end(), {old, oldRatio, oldTail});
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
    bool header = true;
    std::string only;  // one part: start, keys, idle or memory
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--no-header") header = false;
        else if (a == "--before" && i + 1 < argc) bench.before = argv[++i];
        else if (a == "--only" && i + 1 < argc) only = argv[++i];
    }
    bench.base = (std::filesystem::temp_directory_path() / ("zv-screen-bench-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(bench.base);
    if (only.empty() || only == "start") bench.firstScreen();
    if (only.empty() || only == "keys") bench.keyToScreen();
    if (only.empty() || only == "idle") bench.idle();
    if (only.empty() || only == "memory") bench.memory();
    if (header) printHeader();
    for (const BenchRow& r : bench.rows) printRow(r);
    std::filesystem::remove_all(bench.base);
    return 0;
}
