// The remote-layout window: laying code numbers on keys, reading a key back
// into the main table and the edits, and clearing blocks of keys.
#include "K_Layout.h"

#include "K_Main.h"
#include "K_MsgBox.h"
#include "vcl/sysutils.h"

namespace kvx5 {

TfrmLayout* frmLayout = nullptr;

TfrmLayout::TfrmLayout(TComponent* Owner) : TForm(Owner) { CreateControls(); }

void TfrmLayout::FormCreate(TObject* Sender) {
    Caption = Application->Title + " [ " + frmMain->btnLayout->Caption + " ]";
    pnlTop->Align = alTop;
    edtFct->Text = "03";
    edtWct->Text = "01";
    InitGrid(15);
    // The label column and six key columns show; the grid scrolls to the other two.
    SetClientSize(sGrid->ColWidths(0) + 6 * sGrid->ColWidths(1) + 32, 350);
}

void TfrmLayout::InitGrid(int rows) {
    pnlBase->Align = alClient;
    sGrid->Align = alClient;
    sGrid->ColCount = 9;
    sGrid->RowCount = rows + 1;
    sGrid->SetColWidth(0, 32);
    sGrid->Cells[0][0] = "CNo.";
    for (int k = 1; k <= 8; ++k) {
        sGrid->SetColWidth(k, 100);
        sGrid->Cells[k][0] = Format("R%02d(Fct:Wct)", k);
    }
    for (int r = 1; r <= rows; ++r) {
        sGrid->Cells[0][r] = Format(" %2d", r);
        for (int k = 1; k <= 8; ++k) sGrid->Cells[k][r] = "";
    }
    sBar->Panels(1)->Text = "";
}

void TfrmLayout::SetCell(int code) {
    int c = sGrid->Col(), r = sGrid->Row();
    int frames = StrToIntDef(edtFct->Text, 3);
    int wait = StrToIntDef(edtWct->Text, 1);
    sGrid->Cells[c][r] = Format("%03d(F%02d:W%02d)", code, frames, wait);
    sBar->Panels(0)->Text = IntToStr(r) + ":" + IntToStr(code);
    if (c < 8) sGrid->SetCol(c + 1);
    if (wait != 1) edtWct->Text = "01";
}

void TfrmLayout::sGridSelectCell(TObject* Sender, int ACol, int ARow, bool& CanSelect) {
    std::string cell = sGrid->Cells[ACol][ARow];
    if (cell.empty()) return;
    int code = StrToIntDef(Copy(cell, 1, 3), 0);
    if (code <= 0) return;
    // A code number beyond the table raises the table grid's index error here,
    // before the edits change.
    frmMain->sGrid->SetRow(code);
    edtFct->Text = Copy(cell, 6, 2);
    edtWct->Text = Copy(cell, 10, 2);
}

void TfrmLayout::btnDelClick(TObject* Sender) {
    int c = sGrid->Col(), r = sGrid->Row();
    TfrmMsgBox* box = frmMsgBox;
    // Cut the check box's strip off first, so that the box is placed at the
    // height it is shown with.
    box->ckDispOff->Visible = false;
    box->SetClientSize(box->ClientWidth(), box->RadioButton3->Top + box->RadioButton3->Height + 4);
    box->Left = Left + Width / 2 - box->Width / 2;
    box->Top = Top + Height - box->Height - 40;
    box->lblMsg->Caption = Format("R%02d 以降の Cell を削除します", c);
    box->RadioButton1->Caption = "行方向に削除→";
    box->RadioButton2->Caption = "列方向に削除↓";
    box->RadioButton3->Caption = "両方向に削除↓→";
    box->RadioButton1->Checked = true;
    if (box->ShowModal() != mrOk) return;

    int lastCol = sGrid->ColCount - 1, lastRow = sGrid->RowCount - 1;
    int toCol = lastCol, toRow = lastRow;
    if (box->RadioButton1->Checked) toRow = r;
    else if (box->RadioButton2->Checked) toCol = c;
    else if (!box->RadioButton3->Checked) return;
    for (int row = r; row <= toRow; ++row)
        for (int col = c; col <= toCol; ++col) sGrid->Cells[col][row] = "";
}

}  // namespace kvx5
