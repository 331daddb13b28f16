// The layout download and the layout fire test.
#include "K_Cmd.h"
#include "K_Com.h"
#include "K_Layout.h"
#include "K_Main.h"

void TfrmLayout::btnTableWriteClick(TObject* Sender) {}
void TfrmLayout::btnTestClick(TObject* Sender) {}
void TfrmLayout::SendLayoutRow(int row) {}
void TfrmLayout::SendWaveEntry(int index) {}
