#include "device/unit_protocol.h"

namespace {

template <typename P, typename F>
void forEachWireField(P& p, F&& f) {
    f(p.relays);
    f(p.onDay);
    f(p.onHour);
    f(p.onMinute);
    f(p.offDay);
    f(p.offHour);
    f(p.offMinute);
    f(p.pulseSeconds);
    f(p.repeatType);
    f(p.repeatCount);
}

}  // namespace

UnitRecord toUnitRecord(const SwitchProgram& p) {
    UnitRecord r{};
    size_t i = 0;
    forEachWireField(p, [&](const auto& field) { r[i++] = uint8_t(field.number & 0xFF); });
    return r;
}

void setNumbers(SwitchProgram& p, const UnitRecord& r) {
    size_t i = 0;
    forEachWireField(p, [&](auto& field) { field.number = r[i++]; });
}
