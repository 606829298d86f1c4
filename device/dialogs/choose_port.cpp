/*
 * Decides which port is in use, at start-up from the configuration or by asking the user, and
 * carries the decision to the indicator, the configuration and the line.
 */
#include "conventions/dialog_host.h"
#include "device/com_name.h"
#include "device/dialogs/port_dialog.h"
#include "device/port_line.h"
#include "ui/tv.h"

void applyPort(const PortSetting& setting, const PortChoice& choice) {
    if (choice.showIndicator) choice.showIndicator(comName(setting.portIndex));
}

void choosePort(PortSetting& setting, PortChoice& choice, DialogHost& host, PortLine& line) {
    if (setting.portCount < 2) {
        // With fewer than two ports there is nothing to ask, so the first index is taken, even
        // when the count is 0.
        setting.portIndex = 0;
    } else {
        // The data block is loaded first so that the dialog opens on the port in use. The setting
        // changes only on cmOK with an index below comPortCount.
        choice.portSelection = uint16_t(setting.portIndex);
        if (host.executeDialog(portDialog(setting.portCount), &choice.portSelection) == cmOK &&
            choice.portSelection < comPortCount)
            setting.portIndex = int16_t(choice.portSelection);
    }
    // A cancelled dialog too: the port in use is applied, remembered and opened again.
    applyPort(setting, choice);
    // Written before the line is opened, so the choice is kept whether or not the open succeeds.
    writeConfig(setting);
    line.initLine(currentDevice(setting));
}

void settlePort(PortSetting& setting, PortChoice& choice, DialogHost& host, PortLine& line) {
    if (readConfig(setting, host) == ConfigRead::taken) applyPort(setting, choice);
    else choosePort(setting, choice, host, line);
    line.initLine(currentDevice(setting));
}
