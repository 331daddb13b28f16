// The choice box: a message line and three exclusive choices.
#pragma once

#include "vcl/controls.h"
#include "vcl/stdctrls.h"

class TfrmMsgBox : public TForm {
public:
    explicit TfrmMsgBox(TComponent* Owner);

private:
    void CreateControls();
};

extern TfrmMsgBox* frmMsgBox;
