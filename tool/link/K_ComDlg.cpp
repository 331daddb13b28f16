// The settings dialog and the COM-port search.
#include <vector>

#include "K_Com.h"
#include "K_ComForm.h"
#include "vcl/sysutils.h"

namespace kvx5 {

TfrmCom::TfrmCom(TComponent* Owner) : TForm(Owner) {
    CreateControls();
    DoCreate();
}

std::vector<TWinControl*> TfrmCom::SettingFields() const {
    return {cmbBps, cmbDataBit, cmbStopBit, cmbParity, cmbSendHead, cmbSendDlmt, cmbRecvDlmt, edtRecvTout};
}

void TfrmCom::FormCreate(TObject* Sender) { Tag = 0; }

void TfrmCom::FormShow(TObject* Sender) {
    if (Tag > 0) return;
    cmbPort->Text = ComPara.PortName;
    cmbBps->Text = IntToStr(ComPara.BaudRate);
    cmbDataBit->Text = IntToStr(ComPara.ByteSize);
    cmbStopBit->Text = IntToStr(ComPara.StopBits);
    cmbParity->Text = ComPara.Parity;
    cmbSendHead->ItemIndex = SendHeadIndex(ComPara.SendHead);
    cmbSendDlmt->ItemIndex = SendDlmtIndex(ComPara.SendDlmt);
    cmbRecvDlmt->ItemIndex = RecvDlmtIndex(ComPara.RecvDlmt);
    edtRecvTout->Text = IntToStr(ComPara.RecvTout);
    for (TWinControl* c : SettingFields())
        c->Enabled = false;
    prgBar->Hide();
    PortNotify = true;
}

void TfrmCom::FormActivate(TObject* Sender) {
    if (Tag == 0) Tag = 1;
}

void TfrmCom::FormClose(TObject* Sender, TCloseAction& Action) {
    // The search runs inside a click of this window; closing meanwhile would
    // leave it going on behind a hidden dialog.
    if (searching_) {
        Action = caNone;
        return;
    }
    Tag = 0;
}

// The unlock nothing on the window points to.
void TfrmCom::FormDblClick(TObject* Sender) {
    for (TWinControl* c : SettingFields())
        c->Enabled = true;
}

void TfrmCom::btnEscClick(TObject* Sender) { ModalResult = mrCancel; }

void TfrmCom::btnOkClick(TObject* Sender) {
    int baudRate = StrToInt(cmbBps->Text);
    int byteSize = StrToInt(cmbDataBit->Text);
    int stopBits = StrToInt(cmbStopBit->Text);
    int recvTout = StrToIntDef(edtRecvTout->Text, 100);

    RS232C old = ComPara;
    ComPara.PortName = cmbPort->Text;
    ComPara.BaudRate = baudRate;
    ComPara.ByteSize = byteSize;
    ComPara.StopBits = stopBits;
    ComPara.Parity = cmbParity->Text;
    ComPara.SendHead = cmbSendHead->Text;
    ComPara.SendDlmt = cmbSendDlmt->Text;
    ComPara.RecvDlmt = cmbRecvDlmt->Text;
    ComPara.RecvTout = static_cast<std::uint32_t>(recvTout);
    PortNotify = true;
    if (OpenPort(true)) {
        ModalResult = mrOk;
        return;
    }
    // OpenPort has told the operator; the old settings come back, locked.
    ComPara = old;
    Tag = 0;
    FormShow(this);
}

void TfrmCom::btnPortClick(TObject* Sender) {
    if (Application->MessageBox("Connect the USB to Serial Cable", "COM Port Search", MB_YESNO | MB_ICONEXCLAMATION) ==
        IDYES)
        SearchPort();
}

void TfrmCom::SearchPort() {
    // The window stays live between probes, but its buttons and its close box
    // wait for the end: a click meanwhile would run in the middle of the search.
    struct Lock {
        TfrmCom* f;
        explicit Lock(TfrmCom* frm) : f(frm) { Set(true); }
        ~Lock() { Set(false); }
        void Set(bool on) {
            f->searching_ = on;
            f->btnOk->Enabled = !on;
            f->btnEsc->Enabled = !on;
            f->btnPort->Enabled = !on;
        }
    } lock(this);

    cmbPort->Items.Clear();
    prgBar->Min = 0;
    prgBar->Max = 100;
    prgBar->Position = 0;
    prgBar->Show();

    RS232C saved = ComPara;
    std::string chosen = ComPara.PortName;
    RecvAck = false;
    PortNotify = false;
    for (int i = 1; i <= 100; ++i) {
        prgBar->Position = i - 1;
        ComPara.PortName = "COM" + IntToStr(i);
        cmbPort->Text = ComPara.PortName;
        if (OpenPort(true)) {
            cmbPort->Items.Add(ComPara.PortName);
            if (RecvAck) {
                // An earlier port answered after its wait: the flag stays set
                // for the rest of the search, so no later port is asked.
                ClosePort();
            } else {
                SendCommand("Ver");
                bool answered = WaitAck(100);
                ClosePort();
                if (answered) {
                    chosen = ComPara.PortName;
                    break;
                }
            }
        }
        Application->ProcessMessages();
    }
    prgBar->Hide();

    ComPara = saved;
    ComPara.PortName = chosen;
    cmbPort->Text = ComPara.PortName;
    ShowPortName();
    PortNotify = true;
}

}  // namespace kvx5
