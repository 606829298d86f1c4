#include "conventions/dialog_host.h"
#include "device/dialogs/port_dialog.h"
#include "device/port_line.h"
#include "ui/tv.h"

void choosePort(PortSession& session, DialogHost& host, PortLine& line) {
    if (session.portCount < 2) {
        session.portIndex = 0;
    } else {
        session.portSelection = uint16_t(session.portIndex);
        if (host.executeDialog(portDialog(session.portCount), &session.portSelection) == cmOK &&
            session.portSelection < 4)
            session.portIndex = int16_t(session.portSelection);
    }
    // A cancelled dialog too: the port in use is applied, remembered and opened again.
    applyPort(session);
    writeConfig(session);
    line.initLine(currentDevice(session));
}
