#include "K_MsgBox.h"

TfrmMsgBox* frmMsgBox = nullptr;

TfrmMsgBox::TfrmMsgBox(TComponent* Owner) : TForm(Owner) { CreateControls(); }

void TfrmMsgBox::CreateControls() {
    Caption = "frmMsgBox";
    BorderStyle = bsDialog;
    SetClientSize(244, 137);
}
