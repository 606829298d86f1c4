#pragma once
// The settings of the line to the switch unit on a terminal device: 2400 baud, 8 data bits, no
// parity, 1 stop bit, raw, no flow control, DTR on and RTS off.

// Sets them on the open device `fd` and reads them back; false when the device did not take every
// one of them, and then what it had before is put back.
bool setUnitLine(int fd);
