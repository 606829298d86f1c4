#pragma once
// The three exchanges with the switch unit: set its clock, write the table, read it back.
#include <cstdint>
#include <ctime>

#include "switch_program.h"

class DialogHost;
class TDialog;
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

void sendDate(const DateSnapshot& snapshot, UnitLine& line, DialogHost& host);
void sendPrograms(const ProgramTable& table, UnitLine& line, DialogHost& host);
// cmYes when all 500 bytes came and were stored; cmCancel (table untouched) after a message.
uint16_t readPrograms(ProgramTable& table, UnitLine& line, DialogHost& host);

TDialog* sendDateDialog(const DateSnapshot& snapshot);
TDialog* sendProgramsDialog();
TDialog* readProgramsDialog();

inline constexpr const char* commErrorText = "\x03Kommunikációs hiba !\n\x03" "Ellenörizze a csatlakoztatást !";
inline constexpr const char* dateSentText = "\x03" "Dátum letöltve.";
inline constexpr const char* programsSentText = "\x03Programok letöltve.";
inline constexpr const char* sendFailedText = "\x03Sikertelen letöltés !";
