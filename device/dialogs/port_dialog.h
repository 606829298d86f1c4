#pragma once
// The port dialog, and the port choice that runs it and shows the port in use.
#include <cstdint>
#include <functional>
#include <string_view>

#include "device/port_setting.h"

class DialogHost;
class PortLine;
class TDialog;

// What the port choice keeps for the whole run beside the setting.
struct PortChoice {
    uint16_t portSelection = 0;                           // the port dialog's data block
    std::function<void(std::string_view)> showIndicator;  // shows "COM1" ... at the lower right
};
// The port dialog's data block: the radio list's word.
static_assert(sizeof(PortChoice::portSelection) == 2);

// Shows the port in use in the indicator.
void applyPort(const PortSetting& setting, const PortChoice& choice);
// Asks for the port when there are two or more, then applies, remembers and opens it.
void choosePort(PortSetting& setting, PortChoice& choice, DialogHost& host, PortLine& line);
// The port at start-up: the one zevlon7.cfg names, applied; else, after the message that says why,
// the one the user chooses. Then the line is opened, in either case.
void settlePort(PortSetting& setting, PortChoice& choice, DialogHost& host, PortLine& line);

TDialog* portDialog(int n);
