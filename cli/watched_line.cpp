#include "cli/watched_line.h"

#include <unistd.h>

#include "cli/messages.h"
#include "device/unit_protocol.h"

namespace {
constexpr int progressStep = unitRecordSize;  // the line is written again after every program
}  // namespace

WatchedLine::WatchedLine(SerialLine& line, std::string_view title, bool sending)
    : line_(line), title_(title), sending_(sending), showProgress_(!title.empty() && isatty(STDERR_FILENO)) {
    // A write counts what has left the line, not what was handed to it: the first byte is the command.
    if (showProgress_ && sending_) line_.watchOutput([this](int left) { show(left - 1); });
}

WatchedLine::~WatchedLine() {
    if (showProgress_ && sending_) line_.watchOutput(nullptr);
    endProgress();
}

uint16_t WatchedLine::sendByte(uint16_t value) {
    uint16_t result = line_.sendByte(value);
    sendFailed_ = result != 0;
    return result;
}

// A read counts what came; the first byte is the acknowledge.
uint16_t WatchedLine::receiveByte() {
    lastReply_ = line_.receiveByte();
    if (lastReply_ != rxTimeout && !sending_) show(received_++);
    return lastReply_;
}

void WatchedLine::show(int data) {
    if (!showProgress_ || data <= shown_) return;
    // Written again after every program, and at the end.
    int step = data == tableBytes ? data : data - data % progressStep;
    if (step <= shown_) return;
    shown_ = step;
    std::fprintf(stderr, "\r%s: %3d/%d", title_.c_str(), step, tableBytes);
    std::fflush(stderr);
    progressShown_ = true;
}

void WatchedLine::endProgress() {
    if (!progressShown_) return;
    std::fputc('\n', stderr);
    progressShown_ = false;
}

std::string WatchedLine::failure() const {
    std::string cause;
    if (!line_.isOpen()) cause = "a kapcsolat megszakadt";
    else if (sendFailed_) cause = "az adás elakadt";
    else if (lastReply_ == rxTimeout) cause = "nincs válasz";
    else {
        char text[32];
        std::snprintf(text, sizeof text, "hibás válasz: %02X", lastReply_);
        cause = text;
    }
    return line_.devicePath() + ": " + cause;
}

void ExchangeReporter::report(MessageKind kind, std::string_view text) {
    line_.endProgress();
    warned_ = warned_ || kind != messageConfirmation;
    if (kind != messageConfirmation) printMessage(text, line_.failure());
    else if (isatty(STDERR_FILENO)) std::fprintf(stderr, "%s\n", oneLine(text).c_str());
}
