#include "tests/support/tmux_screen.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "tests/support/requirements.h"

namespace {
std::string quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

std::string run(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}
}  // namespace

std::string buildDir() {
    const char* d = std::getenv("ZEVLON7_BUILD_DIR");
    return d ? d : std::filesystem::current_path().string();
}

// Made by mkdtemp, so that no folder another run or another user left behind is ever taken or removed.
std::string freshWorkDir(const std::string& name) {
    std::string leaf = "zevlon7-" + name + "-XXXXXX";
    for (char& c : leaf)
        if (c == '/') c = '-';
    std::string dir = (std::filesystem::temp_directory_path() / leaf).string();
    if (!mkdtemp(dir.data())) throw std::runtime_error("no temporary folder " + dir);
    chmod(dir.c_str(), 0755);  // as a folder of the user's would be, for a test that hands it to another user
    return dir;
}

TmuxScreen::TmuxScreen(const std::string& command, const std::string& workDir,
                       const std::map<std::string, std::string>& env, int width, int height) {
    requireProgram("tmux", "tmux");
    static int counter = 0;
    // The user is in the name too, since the status file beside it is in the temporary folder all share.
    socket =
        "zevlon7-test-" + std::to_string(getuid()) + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    std::string envArgs;
    std::map<std::string, std::string> all = {{"TERM", testTerm()}, {"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"}};
    for (auto& [k, v] : env) all[k] = v;
    term = all["TERM"];
    for (auto& [k, v] : all) envArgs += " -e " + quote(k + "=" + v);
    // The pane outlives the program so that its screen and exit status can still be read.
    statusFile = (std::filesystem::temp_directory_path() / (socket + ".status")).string();
    std::filesystem::remove(statusFile);
    // tmux sets TERM in the pane itself, so the program's own is given on its command line.
    std::string wrapped =
        "env TERM=" + quote(all["TERM"]) + " " + command + "; echo $? > " + quote(statusFile) + "; exec sleep 3600";
    tmux("new-session -d -x " + std::to_string(width) + " -y " + std::to_string(height) + " -c " + quote(workDir) +
         envArgs + " " + quote(wrapped));
}

TmuxScreen::~TmuxScreen() {
    tmux("kill-server");
    std::filesystem::remove(statusFile);
}

std::string TmuxScreen::tmux(const std::string& args) const {
    return run("tmux -L " + socket + " -f /dev/null " + args + " 2>/dev/null");
}

std::string testTerm() {
    const char* t = std::getenv("ZEVLON7_TEST_TERM");
    return t && *t ? t : "xterm-256color";
}

std::string terminfoString(const std::string& term, const std::string& capability) {
    static std::map<std::string, std::string> cache;
    std::string& value = cache[term + " " + capability];
    if (value.empty()) value = run("tput -T " + quote(term) + " " + capability + " 2>/dev/null");
    return value;
}

// The bytes the terminal sends for a key name, from its terminfo entry; a name that is no key is typed as it is.
std::string TmuxScreen::keyBytes(const std::string& name) const {
    static const std::map<std::string, std::string> capabilities = {
        {"F1", "kf1"},     {"F2", "kf2"},      {"F3", "kf3"},     {"F4", "kf4"},   {"F5", "kf5"},    {"F6", "kf6"},
        {"F7", "kf7"},     {"F8", "kf8"},      {"F9", "kf9"},     {"F10", "kf10"}, {"Up", "kcuu1"},  {"Down", "kcud1"},
        {"Left", "kcub1"}, {"Right", "kcuf1"}, {"Home", "khome"}, {"End", "kend"}, {"PPage", "kpp"}, {"NPage", "knp"},
        {"BTab", "kcbt"},  {"BSpace", "kbs"},  {"DC", "kdch1"},   {"IC", "kich1"}};
    static const std::map<std::string, std::string> plain = {
        {"Enter", "\r"}, {"Escape", "\033"}, {"Tab", "\t"}, {"Space", " "}};
    if (auto c = capabilities.find(name); c != capabilities.end()) return terminfoString(term, c->second);
    if (auto p = plain.find(name); p != plain.end()) return p->second;
    if (name.size() == 3 && name.rfind("M-", 0) == 0) return "\033" + name.substr(2);
    return name;
}

void TmuxScreen::keys(const std::string& tmuxKeys) {
    // Sent as bytes, so that every terminal type gets its own key sequences, whatever tmux would send.
    size_t start = 0;
    while (start < tmuxKeys.size()) {
        size_t end = tmuxKeys.find(' ', start);
        if (end == std::string::npos) end = tmuxKeys.size();
        if (end > start) literal(keyBytes(tmuxKeys.substr(start, end - start)));
        start = end + 1;
    }
}

std::string TmuxScreen::mouseReport(int button, int x, int y, bool release) const {
    std::string form = terminfoString(term, "kmous");
    if (form == "\033[<")
        return "\033[<" + std::to_string(button) + ";" + std::to_string(x + 1) + ";" + std::to_string(y + 1) +
               (release ? "m" : "M");
    if (form == "\033[M")
        return std::string("\033[M") + char(32 + (release ? 3 : button)) + char(33 + x) + char(33 + y);
    return {};
}

void TmuxScreen::literal(const std::string& text) { tmux("send-keys -t 0 -l " + quote(text)); }

namespace {
// The glyphs a terminal draws for the letters of the VT100 line-drawing set.
std::string lineGlyph(char c) {
    static const std::map<char, std::string> glyphs = {
        {'+', "→"}, {',', "←"}, {'-', "↑"}, {'.', "↓"}, {'0', "█"}, {'`', "◆"}, {'a', "▒"}, {'f', "°"},
        {'g', "±"}, {'j', "┘"}, {'k', "┐"}, {'l', "┌"}, {'m', "└"}, {'n', "┼"}, {'o', "⎺"}, {'p', "⎻"},
        {'q', "─"}, {'r', "⎼"}, {'s', "⎽"}, {'t', "├"}, {'u', "┤"}, {'v', "┴"}, {'w', "┬"}, {'x', "│"},
        {'y', "≤"}, {'z', "≥"}, {'{', "π"}, {'|', "≠"}, {'}', "£"}, {'~', "·"}};
    auto g = glyphs.find(c);
    return g == glyphs.end() ? std::string(1, c) : g->second;
}

// A screen captured with its attributes: tmux marks the line-drawing set with SO and SI, which hold
// from one row to the next; colours and other attributes are escape sequences, dropped here.
std::string withLineDrawing(const std::string& raw) {
    std::string out;
    bool lineSet = false;
    for (size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (c == '\016') {
            lineSet = true;
        } else if (c == '\017') {
            lineSet = false;
        } else if (c == '\033' && i + 1 < raw.size() && raw[i + 1] == '[') {
            i += 2;
            while (i < raw.size() && !(raw[i] >= 0x40 && raw[i] <= 0x7E)) ++i;
        } else {
            if (c == '\n' || !lineSet) {
                // Rows end without their trailing blanks, as tmux gives them without attributes.
                if (c == '\n')
                    while (!out.empty() && out.back() == ' ') out.pop_back();
                out += c;
            } else {
                out += lineGlyph(c);
            }
        }
    }
    return out;
}
}  // namespace

std::vector<std::string> TmuxScreen::capture() const {
    std::string s = readLineDrawing ? withLineDrawing(tmux("capture-pane -e -p -t 0")) : tmux("capture-pane -p -t 0");
    std::vector<std::string> rows;
    size_t start = 0;
    while (start < s.size()) {
        size_t end = s.find('\n', start);
        if (end == std::string::npos) end = s.size();
        rows.push_back(s.substr(start, end - start));
        start = end + 1;
    }
    while (rows.size() < 25) rows.emplace_back();
    return rows;
}

void TmuxScreen::resize(int width, int height) {
    tmux("resize-window -t 0 -x " + std::to_string(width) + " -y " + std::to_string(height));
}

std::string TmuxScreen::paneTty() const {
    std::string t = tmux("display-message -p -t 0 '#{pane_tty}'");
    while (!t.empty() && (t.back() == '\n' || t.back() == ' ')) t.pop_back();
    return t;
}

int TmuxScreen::commandPid() const {
    std::string shell = tmux("display-message -p -t 0 '#{pane_pid}'");
    int pid = std::atoi(shell.c_str());
    std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    int child = -1;
    children >> child;
    return child;
}

std::string TmuxScreen::row(int y) const { return capture()[size_t(y)]; }

std::string TmuxScreen::dump() const {
    std::string out;
    for (auto& r : lastScreen) out += r + "\n";
    return out;
}

bool TmuxScreen::waitFor(const std::function<bool(const std::vector<std::string>&)>& ready,
                         std::chrono::milliseconds deadline) {
    auto end = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < end) {
        lastScreen = capture();
        if (ready(lastScreen)) {
            // Settled: the same screen on two reads a little apart.
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            auto again = capture();
            if (again == lastScreen) return true;
            lastScreen = again;
            continue;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

bool TmuxScreen::waitForText(const std::string& text, std::chrono::milliseconds deadline) {
    return waitFor(
        [&](const std::vector<std::string>& rows) {
            for (auto& r : rows)
                if (r.find(text) != std::string::npos) return true;
            return false;
        },
        deadline);
}

int TmuxScreen::waitExit(std::chrono::milliseconds deadline) {
    auto end = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < end) {
        std::ifstream in(statusFile);
        int status;
        if (in >> status) return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

void TmuxScreen::closeTerminal() { tmux("kill-server"); }

bool TmuxScreen::alternateScreenOn() const {
    return tmux("display-message -p -t 0 '#{alternate_on}'").rfind("1", 0) == 0;
}
