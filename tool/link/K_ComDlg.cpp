// The settings dialog and the COM-port search.
#include "K_Com.h"
#include "K_Main.h"

void TfrmMain::mmFileComClick(TObject* Sender) {}
