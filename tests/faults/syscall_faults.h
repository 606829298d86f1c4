#pragma once
// Calls of the file-replacing code, intercepted in this test program: each can be made to fail,
// to stop the process just before it runs, or (for write) to take only half of what it is given.
#include <string>
#include <vector>

enum class Call { mkostemp, fchown, fchmod, write, ftruncate, fsync, close, rename, open, unlink };

const char* nameOf(Call call);

struct CallFaults {
    // Fail the `failNth` (from 1) call of `failCall` with `failErrno`; 0 for none.
    Call failCall = Call::write;
    int failNth = 0;
    int failErrno = 0;
    // Stop the process with SIGSTOP before the `stopBefore`-th intercepted call (from 1); 0 for none.
    int stopBefore = 0;
    // Writes take at most half of what they are asked for (at least one byte).
    bool halfWrites = false;
};

// Intercepts the calls of this thread until disarmed; the calls made are logged in order.
void armCallFaults(const CallFaults& faults);
std::vector<Call> disarmCallFaults();
