#pragma once
// The lock files by which programs on a serial line keep out of each other's way: LCK..NAME in the
// lock folder (/run/lock), holding the holder's process number as ten characters and a line end.
// Beside it this program keeps a note of its own, zevlon7..NAME, holding a line end while the unit
// on the device may still be inside an exchange that was cut short; gone, or empty where another
// user made it, once the unit is at rest.
#include <ctime>
#include <optional>
#include <string>

class UucpLock {
public:
    enum class Take {
        taken,        // the lock is ours
        heldByOther,  // a live process holds the device
        unlocked,     // the folder takes no lock of ours (not writable, not there); no live holder
    };

    UucpLock() = default;
    UucpLock(const UucpLock&) = delete;
    UucpLock& operator=(const UucpLock&) = delete;
    ~UucpLock() { release(); }

    // For the device `devicePath` names (links followed to the device's own name), in `folder`.
    // A lock of a process that is gone is removed first; staleFound() then tells so. Given
    // `deviceMade`, a lock written before it is of an earlier device of that name (a pseudo-terminal's
    // number is soon given again) and is replaced whoever holds it.
    Take take(const std::string& folder, const std::string& devicePath, const timespec* deviceMade = nullptr);
    // The same for what has no device of its own (a port on the network), by the NAME of its lock.
    Take takeNamed(const std::string& folder, const std::string& name, const timespec* deviceMade = nullptr);
    // Removes our lock file, if it is still ours.
    void release();
    // The same with only async-signal-safe calls, for a program that is ending.
    void releaseForSignal() const noexcept;

    // Whether the last take found a lock left by a process that ended without letting the device go.
    bool staleFound() const { return staleFound_; }
    bool held() const { return held_; }

    // The note that an exchange on the device was cut short: when it was made, when there is one.
    // Given `deviceMade`, a note older than it is of an earlier device of that name, and is removed.
    std::optional<timespec> cutShortSince(const timespec* deviceMade = nullptr);
    // Makes the note, or makes it again; false when the folder takes none. The one for a signal
    // handler makes only async-signal-safe calls.
    bool noteCutShort();
    void noteCutShortForSignal() const noexcept;
    // Removes the note: the unit is at rest.
    void clearCutShort();

private:
    std::string path_, notePath_;
    bool held_ = false;
    bool staleFound_ = false;
    bool noted_ = false;
};
