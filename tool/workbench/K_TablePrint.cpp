// The table print.
#include "K_Main.h"

void TfrmMain::btnTablePrintClick(TObject* Sender) {}
void TfrmMain::PrintTable() {}
