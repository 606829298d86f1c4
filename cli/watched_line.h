#pragma once
// The port's line as a command drives it: it keeps what happened last, for the message that
// reports a failure, and shows how far a transfer got while standard error is a terminal.
#include <cstdio>
#include <string>
#include <string_view>

#include "conventions/report.h"
#include "device/port_line.h"

class WatchedLine : public UnitLine {
public:
    // `title` names the transfer on its progress line; empty for none (the clock's five bytes).
    // `sending`: the progress counts the bytes that have left the line, else those received.
    WatchedLine(PortLine& line, std::string_view title, bool sending);
    ~WatchedLine() override;
    WatchedLine(const WatchedLine&) = delete;
    WatchedLine& operator=(const WatchedLine&) = delete;

    void flushInput() override { line_.flushInput(); }
    bool sendByte(uint16_t value) override;
    uint16_t receiveByte() override;
    void pause(int milliseconds) override { line_.pause(milliseconds); }
    void startExchange() override { line_.startExchange(); }
    void endExchange(bool complete) override { line_.endExchange(complete); }
    std::string openFailure() const override { return line_.openFailure(); }
    std::string lostCause() const override { return line_.lostCause(); }

    // The device and why the exchange failed: the line broke off, a byte could not be sent, the
    // unit did not answer, or it answered with another byte.
    std::string failure() const;
    // Ends the progress line, so that what follows stands on a line of its own.
    void endProgress();

private:
    void show(int data);

    PortLine& line_;
    std::string title_;
    bool sending_;
    bool showProgress_;
    bool progressShown_ = false;
    int received_ = 0, shown_ = 0;
    bool sendFailed_ = false;
    uint16_t lastReply_ = rxTimeout;
};

// Prints what the exchange reports, each failure with its cause; a confirmation only on a terminal.
class ExchangeReporter : public Reporter {
public:
    explicit ExchangeReporter(WatchedLine& line) : line_(line) {}
    void report(MessageKind kind, std::string_view text) override;
    // Whether a failure was reported.
    bool warned() const { return warned_; }

private:
    WatchedLine& line_;
    bool warned_ = false;
};
