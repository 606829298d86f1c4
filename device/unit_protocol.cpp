#include "device/unit_protocol.h"

namespace {

// The byte of the record that each value field, in file order, travels in.
constexpr std::array<size_t, valueFieldCount> recordByteOf = {2, 3, 5, 6, 1, 4, 0, 8, 9, 7};

}  // namespace

UnitRecord toUnitRecord(const SwitchProgram& p) {
    UnitRecord r{};
    size_t item = 0;
    forEachValueField(p, [&](const auto& field) { r[recordByteOf[item++]] = uint8_t(field.number & 0xFF); });
    return r;
}

void setNumbers(SwitchProgram& p, const UnitRecord& r) {
    size_t item = 0;
    forEachValueField(p, [&](auto& field) { field.number = r[recordByteOf[item++]]; });
}
