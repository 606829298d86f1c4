/*
 * Sorts the system's error numbers into the reasons for a failed open, and gives each reason its
 * Hungarian wording for the user.
 */
#include "device/line_open.h"

#include <cerrno>

LineOpen lineOpenOfErrno(int err) {
    switch (err) {
    case ENOENT:
    case ENOTDIR:
    // ENXIO and ENODEV mean that the device file is there but no device answers behind it, which
    // for the user is the same as a missing file.
    case ENXIO:
    case ENODEV: return LineOpen::missing;
    case EBUSY:
    // EWOULDBLOCK is what a non-blocking lock request gives while another holder has the lock.
    case EWOULDBLOCK: return LineOpen::busy;
    case EACCES:
    case EPERM: return LineOpen::noPermission;
    case EISDIR:
    // ENOTTY comes from a terminal request made on something that is not a terminal.
    case ENOTTY: return LineOpen::notSerial;
    default: return LineOpen::failed;
    }
}

std::string_view lineOpenText(LineOpen result) {
    switch (result) {
    // Success has no words: the text is empty.
    case LineOpen::opened: return {};
    case LineOpen::noPort: return "nincs ilyen soros port";
    case LineOpen::missing: return "nincs ilyen eszköz";
    case LineOpen::busy: return "más program használja";
    case LineOpen::noPermission: return "nincs jog (dialout)";
    case LineOpen::notSerial: return "nem soros eszköz";
    case LineOpen::terminalInUse: return "használatban lévö terminál";
    case LineOpen::notSettable: return "nem állítható be";
    // Tells the user what to do, to set the port again, rather than what happened.
    case LineOpen::lost: return "állítsa be újra a portot";
    case LineOpen::badAddress: return "hibás hálózati cím";
    case LineOpen::unresolved: return "a gépnév nem oldható fel";
    case LineOpen::refused: return "a kapcsolat elutasítva";
    case LineOpen::unreachable: return "a szerver nem érhetö el";
    case LineOpen::notRfc2217: return "nem RFC 2217-es szerver";
    case LineOpen::broken: return "a kapcsolat megszakadt";
    // Leaves the switch for the general text below, which also answers for a value outside the
    // enumeration.
    case LineOpen::failed: break;
    }
    return "nem nyitható meg";
}
