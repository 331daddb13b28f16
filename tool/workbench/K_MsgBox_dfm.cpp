// Window description of the choice box.
#include "K_MsgBox.h"

namespace kvx5 {

void TfrmMsgBox::CreateControls() {
    Caption = "frmMsgBox";
    BorderStyle = bsDialog;
    // The size is set before the controls are made, because anchors keep the distances to the
    // edges that hold at that time.
    SetClientSize(244, 137);

    lblMsg = new TLabel(this);
    lblMsg->WordWrap = true;
    // With AutoSize off the label keeps its box, and a long message wraps inside it; its bottom at
    // 36 stays clear of the first choice at 40.
    lblMsg->AutoSize = false;
    lblMsg->SetBounds(8, 8, 225, 28);
    lblMsg->Caption = "lblMsg";

    RadioButton1 = new TRadioButton(this);
    RadioButton1->SetBounds(16, 40, 140, 17);
    RadioButton1->Caption = "RadioButton1";
    // The three buttons share one parent and so exclude each other; with one checked from the
    // start, OK can't be pressed without a choice.
    RadioButton1->Checked = true;

    RadioButton2 = new TRadioButton(this);
    RadioButton2->SetBounds(16, 62, 140, 17);
    RadioButton2->Caption = "RadioButton2";

    RadioButton3 = new TRadioButton(this);
    RadioButton3->SetBounds(16, 84, 140, 17);
    RadioButton3->Caption = "RadioButton3";

    // OK and Cancel follow the bottom edge when the check box's strip is cut off.
    btnOk = new TButton(this);
    btnOk->SetBounds(168, 76, 68, 23);
    btnOk->Caption = "OK";
    btnOk->Anchors = akRight | akBottom;
    btnOk->OnClick = [this](TObject* s) { btnOkClick(s); };

    btnCancel = new TButton(this);
    btnCancel->SetBounds(168, 106, 68, 23);
    btnCancel->Caption = "Cancel";
    btnCancel->Anchors = akRight | akBottom;
    btnCancel->OnClick = [this](TObject* s) { btnCancelClick(s); };

    ckDispOff = new TCheckBox(this);
    ckDispOff->SetBounds(8, 114, 130, 17);
    ckDispOff->Caption = "次回から表示しない";
    ckDispOff->Anchors = akLeft | akBottom;
}

}  // namespace kvx5
