#include "K_MsgBox.h"

namespace kvx5 {

TfrmMsgBox* frmMsgBox = nullptr;

TfrmMsgBox::TfrmMsgBox(TComponent* Owner) : TForm(Owner) { CreateControls(); }

void TfrmMsgBox::btnOkClick(TObject* Sender) { ModalResult = mrOk; }

void TfrmMsgBox::btnCancelClick(TObject* Sender) { Close(); }

}  // namespace kvx5
