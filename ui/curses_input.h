#pragma once
// The screen library's input, read key by key and decoded into the framework's events.
#include "ui/input_decoder.h"

class TCursesInput {
public:
    // `fd` is the descriptor the screen library reads its input from; a byte that arrives on `wakeFd`
    // (-1 for none) ends a wait as a signal does, so that a signal cannot slip in unseen just before
    // the wait begins.
    explicit TCursesInput(int fd, int wakeFd = -1) : inputFd(fd), wakeFd(wakeFd) {}

    // Sets the current screen's input up as the program reads it: the keypad and the mouse on, the
    // application keypad's sequences and the xterm mouse reports left to the decoder, button-motion
    // reports and bracketed paste asked for. And gives the terminal its own modes back.
    static void setUpScreen();
    static void endOnScreen();
    // Asks for the reports and the paste marks again, after another program may have changed them.
    static void sendModes();

    enum class Read { event, resized, interrupted, timedOut, ended };
    // Waits on the current screen for the next event, at most `waitMs` milliseconds when that is
    // not negative; or a size change, a signal, or the end of the input.
    Read read(TEvent& event, int waitMs);

    // Milliseconds on the monotonic clock: the times of keys and mouse reports, and of waits.
    static long long nowMs();

    // How long the rest of a sequence or character may take after its start.
    static constexpr int sequenceWaitMs = 25;

private:
    int inputFd;
    int wakeFd;
    TInputDecoder decoder;
    void feed(int c);
    // After a wait that found input and a read that gave nothing: whether nothing more can come.
    bool inputEnded() const;
    void drainWake() const;
};
