/*
 * Puts the outcome of taking a network port into use into Hungarian words, borrowing lineOpenText
 * for the three outcomes that a local line shares.
 */
#include "device/network_open.h"

#include "device/line_open.h"

std::string_view networkOpenText(NetworkOpen result) {
    switch (result) {
    case NetworkOpen::opened: return {};
    case NetworkOpen::unresolved: return "a gépnév nem oldható fel";
    case NetworkOpen::refused: return "a szerver elutasítja a kapcsolatot";
    case NetworkOpen::unreachable: return "a szerver nem érhetö el";
    case NetworkOpen::notRfc2217: return "a szerver nem ismeri az RFC 2217-et";
    case NetworkOpen::notSettable: return lineOpenText(LineOpen::notSettable);
    case NetworkOpen::broken: return "megszakadt a kapcsolat";
    case NetworkOpen::released: return lineOpenText(LineOpen::lost);
    // Leaves the switch for the return below, which also catches a value outside the enumerators.
    case NetworkOpen::failed: break;
    }
    return lineOpenText(LineOpen::failed);
}
