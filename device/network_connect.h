#pragma once
// A TCP connection to a server, made before a deadline: the name looked up, then each of its
// addresses tried in turn.
#include "device/deadline.h"
#include "device/line_open.h"
#include "device/network_address.h"

// On `opened`, `fd` is the connected socket: non-blocking, close-on-exec, each write sent at once,
// and given up by the system when what was sent stays unacknowledged for `unackedLimitMs`. A signal
// that cuts a wait short is told to `interrupted` (see Interrupted).
LineOpen connectTo(const NetworkAddress& address, Nanos deadline, int unackedLimitMs, int& fd,
                   const Interrupted& interrupted = {});
