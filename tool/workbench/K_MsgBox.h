// The choice box: a message line and three exclusive choices.
#pragma once

#include "vcl/controls.h"
#include "vcl/stdctrls.h"

namespace kvx5 {

class TfrmMsgBox : public TForm {
public:
    explicit TfrmMsgBox(TComponent* Owner);

    // Window description (K_MsgBox_dfm.cpp).
    TLabel* lblMsg;
    TRadioButton* RadioButton1;
    TRadioButton* RadioButton2;
    TRadioButton* RadioButton3;
    TButton* btnOk;
    TButton* btnCancel;
    TCheckBox* ckDispOff;

    void btnOkClick(TObject* Sender);
    void btnCancelClick(TObject* Sender);

private:
    void CreateControls();
};

extern TfrmMsgBox* frmMsgBox;

}  // namespace kvx5
