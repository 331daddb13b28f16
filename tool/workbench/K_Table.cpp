// The code table: row and cell mode, the Enter key, the pop-up menu's row
// operations, New, the next empty row and the double-click into the layout.
#include "K_Layout.h"
#include "K_Main.h"

WaveInfo WaveTable[kTableRows];

void TfrmMain::mmCleateClick(TObject* Sender) {}
void TfrmMain::sGridSelectCell(TObject* Sender, int ACol, int ARow, bool& CanSelect) {}
void TfrmMain::sGridKeyPress(TObject* Sender, char& Key) {}
void TfrmMain::ppMenuPopup(TObject* Sender) {}
void TfrmMain::ppCopyClick(TObject* Sender) {}
void TfrmMain::ppPasteClick(TObject* Sender) {}
void TfrmMain::ppDeleteClick(TObject* Sender) {}
void TfrmMain::ppInsertClick(TObject* Sender) {}
void TfrmMain::sGridDblClick(TObject* Sender) {}
void TfrmMain::btnClearClick(TObject* Sender) {}
void TfrmMain::ppLayoutSetClick(TObject* Sender) {}
void TfrmMain::ClearTable() {}
void TfrmMain::ClearWaveInfo(int n) {}
void TfrmMain::SelectEmptyRow() {}
