#pragma once
// The confirmation dialogs of the three exchanges, built but not run.
#include "device/transfers.h"

class TDialog;

TDialog* sendDateDialog(const DateSnapshot& snapshot);
TDialog* sendProgramsDialog();
TDialog* readProgramsDialog();
