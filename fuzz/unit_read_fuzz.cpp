// Reading the table from the unit when the unit sends any bytes, then falls silent: either all
// 500 came and the table is shown within its columns and sends back what came, or one message
// and the table is untouched.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "conventions/dialog_host.h"
#include "device/transfers.h"
#include "device/unit_line.h"
#include "device/unit_protocol.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/table_checks.h"
#include "ui/keys.h"

namespace {

class BytesLine : public UnitLine {
public:
    BytesLine(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    std::vector<uint8_t> sent;

    void flushInput() override {}
    bool sendByte(uint16_t value) override {
        sent.push_back(uint8_t(value));
        return true;
    }
    uint16_t receiveByte() override { return at_ < size_ ? data_[at_++] : rxTimeout; }
    void pause(int) override {}

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

class MessageHost : public DialogHost {
public:
    std::vector<std::string> messages;
    int dialogs = 0;

    uint16_t executeDialog(TDialog*, void*) override { return ++dialogs, cmCancel; }
    uint16_t execView(TDialog*) override { return ++dialogs, cmCancel; }
    void messageBox(std::string_view text, uint16_t) override { messages.emplace_back(text); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ProgramTable table;
    setDefaults(table);
    const std::string before = tableImage(table);
    BytesLine line(data, size);
    MessageHost host;

    bool stored = readPrograms(table, line, host);
    FUZZ_CHECK(host.dialogs == 0);
    FUZZ_CHECK(line.sent == std::vector<uint8_t>{dcReadPrograms});
    const bool complete = size > size_t(tableBytes) && data[0] == dcAck;
    if (!complete) {
        FUZZ_CHECK(!stored);
        FUZZ_CHECK(host.messages.size() == 1 && host.messages[0] == commErrorText);
        FUZZ_CHECK(tableImage(table) == before);
        return 0;
    }
    FUZZ_CHECK(stored && host.messages.empty());
    // Sent back, the table gives the unit the very bytes it sent.
    for (int i = 0; i < programCount; ++i) {
        const UnitRecord r = toUnitRecord(table[size_t(i)]);
        FUZZ_CHECK(std::equal(r.begin(), r.end(), data + 1 + i * unitRecordSize));
    }
    checkRowsFit(table);
    return 0;
}
