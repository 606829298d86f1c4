#pragma once
// A unit line that plays the unit's replies from a script and records everything done on it.
#include <deque>
#include <string>
#include <vector>

#include "device/unit_line.h"

class ScriptedLine : public UnitLine {
public:
    // One entry per call, in order: "flush", "start", "send XX", "receive", "pause N", "end complete"
    // or "end broken".
    std::vector<std::string> calls;
    std::vector<uint8_t> sent;     // the bytes handed to the transmitter
    std::deque<uint16_t> replies;  // what receiveByte returns in turn; rxTimeout once they run out
    std::deque<uint16_t> stale;    // bytes waiting before the exchange; flushInput discards them
    int dropFrom = -1;             // this send (from 0) and every later one cannot be sent
    std::string failure;           // what openFailure tells: the device could not be opened

    void flushInput() override {
        calls.push_back("flush");
        stale.clear();
    }
    bool sendByte(uint16_t value) override {
        char text[16];
        snprintf(text, sizeof text, "send %02X", value & 0xFF);
        calls.push_back(text);
        if (dropFrom >= 0 && sends++ >= dropFrom) return false;
        sent.push_back(uint8_t(value & 0xFF));
        return true;
    }
    uint16_t receiveByte() override {
        calls.push_back("receive");
        std::deque<uint16_t>& from = stale.empty() ? replies : stale;
        if (from.empty()) return rxTimeout;
        uint16_t b = from.front();
        from.pop_front();
        return b;
    }
    void pause(int ms) override { calls.push_back("pause " + std::to_string(ms)); }
    void startExchange() override { calls.push_back("start"); }
    void endExchange(bool complete) override { calls.push_back(complete ? "end complete" : "end broken"); }
    std::string openFailure() const override { return failure; }

private:
    int sends = 0;
};
