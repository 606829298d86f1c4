#pragma once
// The port dialog and the port choice that runs it.
#include "device/port_setting.h"

class DialogHost;
class PortLine;
class TDialog;

// Asks for the port when there are two or more, then applies, remembers and opens it.
void choosePort(PortSession& session, DialogHost& host, PortLine& line);
TDialog* portDialog(int n);
