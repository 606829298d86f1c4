#include "cli/watched_line.h"

#include <unistd.h>

#include "cli/messages.h"
#include "device/transfers.h"
#include "device/unit_protocol.h"

namespace {
constexpr int progressStep = unitRecordSize;  // the line is written again after every program

// A message without the third line that names the port and the cause: failure() tells them.
std::string_view withoutCause(std::string_view text) {
    std::string_view commError = commErrorText;
    return text.starts_with(commError) ? commError : text;
}
}  // namespace

WatchedLine::WatchedLine(PortLine& line, std::string_view title, bool sending)
    : line_(line), title_(title), sending_(sending), showProgress_(!title.empty() && isatty(STDERR_FILENO)) {
    // A write counts what has left the line, not what was handed to it: the first byte is the command.
    if (showProgress_ && sending_) line_.watchOutput([this](int left) { show(left - 1); });
}

WatchedLine::~WatchedLine() {
    if (showProgress_ && sending_) line_.watchOutput(nullptr);
    endProgress();
}

bool WatchedLine::sendByte(uint16_t value) {
    const bool sent = line_.sendByte(value);
    sendFailed_ = !sent;
    return sent;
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
    // A line that went away in use is told as one that broke; a network line may know why.
    if (!line_.isOpen()) cause = lineOpenText(line_.lastOpen() == LineOpen::lost ? LineOpen::broken : line_.lastOpen());
    else if (sendFailed_) cause = "az adás elakadt";
    else if (lastReply_ == rxTimeout) cause = "nincs válasz";
    else {
        char text[32];
        std::snprintf(text, sizeof text, "hibás válasz: %02X", lastReply_);
        cause = text;
    }
    return line_.portName() + ": " + cause;
}

void ExchangeReporter::report(MessageKind kind, std::string_view text) {
    line_.endProgress();
    warned_ = warned_ || kind != messageConfirmation;
    if (kind != messageConfirmation) printMessage(withoutCause(text), line_.failure());
    else if (isatty(STDERR_FILENO)) std::fprintf(stderr, "%s\n", oneLine(text).c_str());
}
