/*
 * Ends the choice box: OK reports mrOk, Cancel merely closes it.
 */
#include "K_MsgBox.h"

TfrmMsgBox* frmMsgBox = nullptr;

TfrmMsgBox::TfrmMsgBox(TComponent* Owner) : TForm(Owner) { CreateControls(); }

void TfrmMsgBox::btnOkClick(TObject* Sender) { ModalResult = mrOk; }

void TfrmMsgBox::btnCancelClick(TObject* Sender) { Close(); }
