#include "K_WaveEdit.h"

#include "K_Main.h"

TfrmWaveEdit* frmWaveEdit = nullptr;

TfrmWaveEdit::TfrmWaveEdit(TComponent* Owner) : TForm(Owner) { CreateControls(); }

void TfrmWaveEdit::CreateControls() {
    Caption = "frmWaveEdit";
    BorderStyle = bsDialog;
    StayOnTop = true;
    SetClientSize(329, 210);
}

void TfrmMain::ppWaveEditClick(TObject* Sender) {}
