// The code table: row and cell mode, the Enter key, the pop-up menu's row
// operations, New, the next empty row and the double-click into the layout.
#include "K_Layout.h"
#include "K_Main.h"
#include "vcl/sysutils.h"

namespace kvx5 {

WaveInfo WaveTable[kTableRows];

namespace {

constexpr int kTextCols = 4;  // Carry, Frames, Comments, Result

void CopyRow(TStringGrid* g, int to, int from) {
    for (int c = 1; c <= kTextCols; ++c) g->Cells[c][to] = g->Cells[c][from];
    WaveTable[to - 1] = WaveTable[from - 1];
}

void EmptyRowCells(TStringGrid* g, int r) {
    for (int c = 1; c <= kTextCols; ++c) g->Cells[c][r] = "";
}

}  // namespace

void TfrmMain::ClearWaveInfo(int n) {
    if (n < 1 || n > kTableRows) return;
    WaveTable[n - 1] = WaveInfo{};
}

void TfrmMain::ClearTable() {
    for (int r = 1; r <= kTableRows; ++r) {
        EmptyRowCells(sGrid, r);
        ClearWaveInfo(r);
    }
    sGrid->SetRow(1);
    sGrid->SetCol(1);
    memoRecv->Lines.Clear();
    SetModified(false);
    FilePanel()->Text = "";
}

void TfrmMain::mmCleateClick(TObject* Sender) {
    ClearTable();
    frmLayout->InitGrid(15);
}

// Column 1 (Carry) selects whole rows and allows no editing; the others are
// edited cell by cell.
void TfrmMain::sGridSelectCell(TObject* Sender, int ACol, int ARow, bool& CanSelect) {
    if (ACol == 1) {
        sGrid->Tag = 0;
        sGrid->Options = sGrid->Options() | goRowSelect;
    } else {
        sGrid->Tag = 1;
        sGrid->Options = sGrid->Options() & ~goRowSelect;
    }
}

void TfrmMain::sGridKeyPress(TObject* Sender, char& Key) {
    if (Key != 13) return;
    int c = sGrid->Col();
    if ((c == 3 || c == 4) && sGrid->EditorMode() && sGrid->Row() < kTableRows) sGrid->SetRow(sGrid->Row() + 1);
    if (sGrid->Tag == 0) {
        // Beside the Carry cell of the row; the grid's scroll position is not counted.
        int x = Left + sGrid->ColWidths(0) + sGrid->ColWidths(1);
        int y = Top + pnlTop->Top + pnlTop->Height + sGrid->DefaultRowHeight * (sGrid->Row() + 3);
        ppMenu->Popup(x, y);
    }
}

void TfrmMain::ppMenuPopup(TObject* Sender) {
    if (ppCopy->Tag == 0) ppPaste->Enabled = false;
}

void TfrmMain::ppCopyClick(TObject* Sender) {
    ppCopy->Tag = sGrid->Row();
    ppPaste->Enabled = true;
}

// The copied row is read now, so a row moved since by Delete or Insert gives
// what stands at its number today.
void TfrmMain::ppPasteClick(TObject* Sender) {
    int s = ppCopy->Tag, t = sGrid->Row();
    if (s < 1 || s > kTableRows || t == s) return;
    CopyRow(sGrid, t, s);
}

void TfrmMain::ppDeleteClick(TObject* Sender) {
    if (Application->MessageBox("現在の行を削除して前詰めにします。\nよろしいですか？", "削除確認",
                                MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    for (int i = sGrid->Row(); i < kTableRows; ++i) CopyRow(sGrid, i, i + 1);
    EmptyRowCells(sGrid, kTableRows);
    ClearWaveInfo(kTableRows);
}

void TfrmMain::ppInsertClick(TObject* Sender) {
    int r = sGrid->Row();
    for (int i = kTableRows; i > r; --i) CopyRow(sGrid, i, i - 1);
    EmptyRowCells(sGrid, r);
    ClearWaveInfo(r);
}

void TfrmMain::sGridDblClick(TObject* Sender) {
    if (sGrid->Col() == 1) frmLayout->SetCell(sGrid->Row());
}

void TfrmMain::btnClearClick(TObject* Sender) {
    for (int r = 1; r <= kTableRows; ++r) EmptyRowCells(sGrid, r);
}

void TfrmMain::ppLayoutSetClick(TObject* Sender) { frmLayout->SetCell(sGrid->Row()); }

// Row 70 is never examined.
void TfrmMain::SelectEmptyRow() {
    for (int i = sGrid->Row(); i < kTableRows; ++i) {
        if (!Trim(sGrid->Cells[1][i]).empty()) continue;
        sGrid->SetRow(i);
        sGrid->SetCol(1);
        sGrid->SetFocus();
        return;
    }
}

}  // namespace kvx5
