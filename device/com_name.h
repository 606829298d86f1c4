#pragma once
// COM1, COM2, ...: the names the user knows the ports by, and their index from 0. The program and
// zevlon7.cfg use COM1 to COM4; a listing of the machine's ports goes on past them.
#include <string>
#include <string_view>

inline constexpr int comPortCount = 4;

// "COM1" for index 0, "COM2" for 1, ...
std::string comName(int index);
// The index of COM1 to COM4 from its digit '1' to '4'; -1 for any other character.
int comIndexOfDigit(int digit);
// The digit of COM1 to COM4 from its index.
char comDigit(int index);
// The index of "COM1" to "COM4", written in any case; -1 for any other text.
int comIndexOfName(std::string_view name);
