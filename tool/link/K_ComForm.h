// The settings dialog: the port, the serial settings behind a hidden unlock,
// and the search for the port the board hangs on.
#pragma once

#include <vector>

#include "vcl/controls.h"
#include "vcl/stdctrls.h"

namespace kvx5 {

class TfrmCom : public TForm {
public:
    explicit TfrmCom(TComponent* Owner);

    // Window description (K_ComForm_dfm.cpp).
    TGroupBox* gbComPara;
    TSpeedButton* btnPort;
    TComboBox* cmbPort;
    TLabel* lblBps;
    TComboBox* cmbBps;
    TLabel* lblDataBit;
    TComboBox* cmbDataBit;
    TLabel* lblParity;
    TComboBox* cmbParity;
    TLabel* lblStopBit;
    TComboBox* cmbStopBit;
    TGroupBox* gbSend;
    TLabel* lblSendHead;
    TComboBox* cmbSendHead;
    TLabel* lblSendHeadUnit;
    TLabel* lblSendDlmt;
    TComboBox* cmbSendDlmt;
    TLabel* lblSendDlmtUnit;
    TGroupBox* gbRecv;
    TLabel* lblRecvDlmt;
    TComboBox* cmbRecvDlmt;
    TLabel* lblRecvDlmtUnit;
    TLabel* lblRecvTout;
    TEdit* edtRecvTout;
    TLabel* lblRecvToutUnit;
    TButton* btnOk;
    TButton* btnEsc;
    TProgressBar* prgBar;

    // Handlers.
    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormActivate(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void FormDblClick(TObject* Sender);
    void btnOkClick(TObject* Sender);
    void btnEscClick(TObject* Sender);
    void btnPortClick(TObject* Sender);

    void SearchPort();

private:
    void CreateControls();
    // The eight fields behind the unlock.
    std::vector<TWinControl*> SettingFields() const;
    bool searching_ = false;
};

}  // namespace kvx5
