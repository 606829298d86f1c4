#pragma once
// The three exchanges with the switch unit: set its clock, write the table, read it back.
#include <cstdint>
#include <ctime>
#include <string>

#include "programs/switch_program.h"

class Reporter;
class UnitLine;

struct DateSnapshot {
    int16_t year = 0, month = 0, day = 0;
    int16_t weekday = 0;  // 0 Monday ... 6 Sunday
    int16_t hour = 0, minute = 0;
    char dateText[11] = {};
    char hourText[3] = {};
    char minuteText[3] = {};
};

// From a broken-down local time (tm_wday 0 Sunday).
DateSnapshot dateSnapshotOf(const std::tm& local);
void takeDateSnapshot(DateSnapshot& snapshot);

// Each reports its own outcome to `reporter`, as the menus show it, and is true when the unit
// acknowledged the whole of it. A byte that cannot be sent ends the exchange at once.
bool sendDate(const DateSnapshot& snapshot, UnitLine& line, Reporter& reporter);
bool sendPrograms(const ProgramTable& table, UnitLine& line, Reporter& reporter);
// True when all 500 bytes came and were stored; false (table untouched) after a report.
bool readPrograms(ProgramTable& table, UnitLine& line, Reporter& reporter);

inline constexpr const char* commErrorText =
    "\x03Kommunikációs hiba !\n\x03"
    "Ellenörizze a csatlakoztatást !";
// The communication-error text with a third line: the device (or address) and why it is not in use,
// "DEVICE: reason". A device too long for the message box is shortened from its start, so that its
// end and the reason always show.
std::string commErrorNaming(const std::string& failure);

inline constexpr const char* dateSentText =
    "\x03"
    "Dátum letöltve.";
inline constexpr const char* programsSentText = "\x03Programok letöltve.";
inline constexpr const char* sendFailedText = "\x03Sikertelen letöltés !";
