#pragma once
// A TCP connection to a server, made before a deadline: the name looked up, then each of its
// addresses tried in turn.
#include "device/deadline.h"
#include "device/network_address.h"
#include "device/network_open.h"

// On `opened`, `fd` is the connected socket: non-blocking, close-on-exec, each write sent at once,
// and given up by the system when what was sent stays unacknowledged for `unackedLimitMs`.
NetworkOpen connectTo(const NetworkAddress& address, Nanos deadline, int unackedLimitMs, int& fd);
