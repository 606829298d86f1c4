#pragma once
// The screen library's input, read key by key and decoded into the framework's events.
#include "ui/input_decoder.h"

class TCursesInput {
public:
    // `fd` is the descriptor the screen library reads its input from.
    explicit TCursesInput(int fd) : inputFd(fd) {}

    enum class Read { event, resized, interrupted, ended };
    // Waits on the current screen for the next event; or a size change, a signal, or the end of the input.
    Read read(TEvent& event);

    // How long the rest of a sequence or character may take after its start.
    static constexpr int sequenceWaitMs = 25;

private:
    int inputFd;
    TInputDecoder decoder;
    // After a read that gave nothing without being interrupted: whether nothing more can come.
    bool inputEnded() const;
};
