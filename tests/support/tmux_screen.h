#pragma once
// Runs the built program in tmux at 80 x 25 on a private server, types keys, reads the screen.
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

class TmuxScreen {
public:
    // Starts `command` in `workDir` with `env` added to a fixed TERM and a UTF-8 locale, on a window
    // of `width` x `height`. Without tmux on the machine the test that asks for one is skipped.
    TmuxScreen(const std::string& command, const std::string& workDir,
               const std::map<std::string, std::string>& env = {}, int width = 80, int height = 25);
    ~TmuxScreen();

    // Key names separated by blanks, e.g. "F10 M-s Down"; each is sent as the terminal type's own bytes.
    void keys(const std::string& names);
    // A mouse report of the terminal type (empty when it has none): button 0 left, 1 middle, 2 right.
    std::string mouseReport(int button, int x, int y, bool release) const;
    void literal(const std::string& text);     // text typed as it is
    std::vector<std::string> capture() const;  // the rows, at least 25
    std::string row(int y) const;
    // Characters of the terminal's line-drawing set are read as the glyphs the terminal draws for them.
    bool readLineDrawing = false;

    // The window takes a new size, as when the user resizes it.
    void resize(int width, int height);
    // The terminal device of the pane, and the process the pane's shell started (the command).
    std::string paneTty() const;
    int commandPid() const;

    // Waits until the screen shows what `ready` looks for and then stays the same for a moment;
    // returns false (and the last screen in `lastScreen`) when the deadline passes.
    bool waitFor(const std::function<bool(const std::vector<std::string>&)>& ready,
                 std::chrono::milliseconds deadline = std::chrono::milliseconds(5000));
    bool waitForText(const std::string& text, std::chrono::milliseconds deadline = std::chrono::milliseconds(5000));
    // Waits until the program has ended; its exit status, or -1 on time-out.
    int waitExit(std::chrono::milliseconds deadline = std::chrono::milliseconds(5000));
    bool alternateScreenOn() const;
    // Closes the terminal as a closed window does: the program in it gets a hang-up.
    void closeTerminal();

    std::vector<std::string> lastScreen;
    std::string dump() const;  // the screen, for failure messages

private:
    std::string term;
    std::string socket;
    std::string keyBytes(const std::string& name) const;
    std::string statusFile;
    std::string tmux(const std::string& args) const;
};

// The terminal type the screen tests run under: $ZEVLON7_TEST_TERM, or xterm-256color.
std::string testTerm();

// The folder of the built programs, and a fresh empty working directory for one test.
std::string buildDir();
std::string freshWorkDir(const std::string& name);
