#include "K_Layout.h"

#include "K_Main.h"

TfrmLayout* frmLayout = nullptr;

TfrmLayout::TfrmLayout(TComponent* Owner) : TForm(Owner) { CreateControls(); }

void TfrmLayout::CreateControls() {
    Caption = "frmLayout";
    SetBounds(0, 0, 680, 390);
    OnCreate = [this](TObject* s) { FormCreate(s); };
}

void TfrmLayout::FormCreate(TObject* Sender) {
    Caption = Application->Title + " [ " + frmMain->btnLayout->Caption + " ]";
    SetClientSize(32 + 6 * 100 + 32, 350);
}
