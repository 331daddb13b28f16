// Window description of the settings dialog: controls, design values, captions,
// item lists, tab order and event bindings.
#include "K_ComForm.h"

namespace kvx5 {

namespace {

// The label gets a position and a text but no size. Left and Top are offsets inside parent, which
// is why labels in different group boxes share the same small numbers.
TLabel* Label(TWinControl* parent, int left, int top, const char* caption) {
    auto* l = new TLabel(parent);
    l->Left = left;
    l->Top = top;
    l->Caption = caption;
    return l;
}

// Items keep the order of the list, so an item's index is its place in it: for {"7", "8"} index 0
// is 7 data bits. No item is selected here, and the height is fixed at 20.
TComboBox* Combo(TWinControl* parent, int left, int top, int width, std::initializer_list<const char*> items) {
    auto* c = new TComboBox(parent);
    c->SetBounds(left, top, width, 20);
    for (const char* item : items) c->Items.Add(item);
    return c;
}

}  // namespace

// Each group box is created before the controls placed in it, because its pointer is handed to
// them as parent. The event lambdas capture this, so they may run only while the form exists.
void TfrmCom::CreateControls() {
    Caption = "通信ﾊﾟﾗﾒｰﾀ設定";
    TFont font;
    font.Name = "ＭＳ Ｐゴシック";
    font.Height = -12;
    font.Charset = 128;
    SetFont(font);
    SetColor(clBtnFace);
    BorderStyle = bsDialog;
    Position = poMainFormCenter;
    // Leaves a small margin around the outermost controls: the right-hand boxes end at 208 + 161 =
    // 369 of 375, the buttons at 168 + 25 = 193 of 198.
    SetClientSize(375, 198);
    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnActivate = [this](TObject* s) { FormActivate(s); };
    // The close action is passed on by reference, so a change FormClose makes to it reaches the
    // caller.
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    OnDblClick = [this](TObject* s) { FormDblClick(s); };

    gbComPara = new TGroupBox(this);
    gbComPara->SetBounds(8, 8, 193, 153);
    gbComPara->Caption = "通信ﾊﾟﾗﾒｰﾀ";

    // This button takes the place of a label in the first row, and it gets no place in the tab
    // order set below.
    btnPort = new TSpeedButton(gbComPara);
    btnPort->SetBounds(12, 24, 57, 22);
    btnPort->Caption = "接続ﾎﾟｰﾄ";
    btnPort->Flat = true;
    btnPort->OnClick = [this](TObject* s) { btnPortClick(s); };

    cmbPort = Combo(gbComPara, 80, 24, 100, {"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8"});
    lblBps = Label(gbComPara, 16, 52, "ﾎﾞｰﾚｰﾄ");
    cmbBps = Combo(gbComPara, 80, 48, 100, {"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"});
    lblDataBit = Label(gbComPara, 16, 76, "ﾃﾞｰﾀﾋﾞｯﾄ");
    cmbDataBit = Combo(gbComPara, 80, 72, 100, {"7", "8"});
    lblParity = Label(gbComPara, 16, 100, "ﾊﾟﾘﾃｨﾁｪｯｸ");
    cmbParity = Combo(gbComPara, 80, 96, 100, {"NONE", "ODD", "EVEN"});
    lblStopBit = Label(gbComPara, 16, 124, "ｽﾄｯﾌﾟﾋﾞｯﾄ");
    cmbStopBit = Combo(gbComPara, 80, 120, 100, {"1", "2"});

    gbSend = new TGroupBox(this);
    gbSend->SetBounds(208, 8, 161, 73);
    gbSend->Caption = "送信条件";
    lblSendHead = Label(gbSend, 16, 16, "ﾍｯﾀﾞｰ");
    cmbSendHead = Combo(gbSend, 64, 16, 60, {"無し", "STX"});
    lblSendHeadUnit = Label(gbSend, 128, 24, "Hex");
    lblSendDlmt = Label(gbSend, 16, 40, "ﾃﾞﾘﾐﾀ");
    cmbSendDlmt = Combo(gbSend, 64, 40, 60, {"無し", "ETX", "CR", "LF", "CRLF"});
    lblSendDlmtUnit = Label(gbSend, 128, 48, "Hex");

    gbRecv = new TGroupBox(this);
    gbRecv->SetBounds(208, 88, 161, 73);
    gbRecv->Caption = "受信条件";
    lblRecvDlmt = Label(gbRecv, 16, 16, "ﾃﾞﾘﾐﾀ");
    // The order matches the numbers PollPort switches on: 1 ends a line at ETX (0x03), 2 at CR
    // (0x0D), 3 at LF (0x0A), 4 at the pair CR LF. Index 0 corresponds to its default case, where
    // no byte value ends a line.
    cmbRecvDlmt = Combo(gbRecv, 64, 16, 60, {"無し", "ETX", "CR", "LF", "CRLF"});
    lblRecvDlmtUnit = Label(gbRecv, 128, 24, "Hex");
    lblRecvTout = Label(gbRecv, 16, 40, "ﾀｲﾑｱｳﾄ");
    edtRecvTout = new TEdit(gbRecv);
    edtRecvTout->SetBounds(64, 40, 60, 20);
    lblRecvToutUnit = Label(gbRecv, 128, 48, "mSec");

    btnOk = new TButton(this);
    btnOk->SetBounds(208, 168, 75, 25);
    btnOk->Caption = "設定";
    btnOk->OnClick = [this](TObject* s) { btnOkClick(s); };

    btnEsc = new TButton(this);
    btnEsc->SetBounds(288, 168, 75, 25);
    btnEsc->Caption = "ｷｬﾝｾﾙ";
    btnEsc->OnClick = [this](TObject* s) { btnEscClick(s); };

    prgBar = new TProgressBar(this);
    prgBar->SetBounds(8, 172, 193, 17);
    // With this range a position on the bar reads as a percentage.
    prgBar->Min = 0;
    prgBar->Max = 100;

    // The focus starts on the first of the window's order: "ｷｬﾝｾﾙ".
    btnEsc->TabOrder = 0;
    btnOk->TabOrder = 1;
    gbComPara->TabOrder = 2;
    gbSend->TabOrder = 3;
    gbRecv->TabOrder = 4;
    prgBar->TabOrder = 5;
    // Tab order counts within one parent, so the numbers start again at 0 in each group box and
    // don't clash with those of the boxes and buttons above.
    cmbPort->TabOrder = 0;
    cmbBps->TabOrder = 1;
    cmbDataBit->TabOrder = 2;
    cmbParity->TabOrder = 3;
    cmbStopBit->TabOrder = 4;
    cmbSendHead->TabOrder = 0;
    cmbSendDlmt->TabOrder = 1;
    cmbRecvDlmt->TabOrder = 0;
    edtRecvTout->TabOrder = 1;
}

}  // namespace kvx5
