/*
 * Runs the main window: it sets up the code table, opens the port from the stored settings and
 * gives access to the port dialog and the layout window. Through LinkView it also receives what
 * the link reports; the receive thread makes those calls on the GUI thread, so the Show methods
 * may touch controls directly. Settings are written when the window closes and after the port
 * dialog is confirmed.
 */
#include "K_Main.h"

#include <memory>

#include "K_Com.h"
#include "K_ComForm.h"
#include "K_Layout.h"
#include "os/winbase.h"
#include "vcl/sysutils.h"

namespace kvx5 {

TfrmMain* frmMain = nullptr;

TfrmMain::TfrmMain(TComponent* Owner) : TForm(Owner) {
    CreateControls();
    LinkView = this;
}

TfrmMain::~TfrmMain() {
    // Clears the pointer only while it still names this form, so another view isn't detached. The
    // receive thread tests LinkView for null before using it.
    if (LinkView == this) LinkView = nullptr;
}

void TfrmMain::FormCreate(TObject* Sender) {
    std::int64_t age = os::FileAge(Application->ExeName);
    // -1 means the program file's date couldn't be read; the title then stands without a version.
    if (age == -1) Caption = Application->Title();
    else Caption = Application->Title + "  [ Ver." + FormatDateTime("yyyymmdd", static_cast<std::time_t>(age)) + " ]";
    Width = 600;
    Height = Screen->Height() - 200;
    pnlTop->Align = alTop;
    // The settings must be read before the port is opened with them.
    ReadSettings();
    OpenPort(true);
    if (ComPara.PortOpen) ShowPortName();
    InitTableGrid();
    sGrid->Align = alClient;
    pnlRecv->Height = 200;
    pnlRecv->Align = alBottom;
    splitter->Align = alBottom;
    NoticePanel()->Text = "";
    cmbSendText->Text = "";
    memoRecv->Lines.Clear();
    memoRecv->Align = alClient;
    Application->ProcessMessages();
    if (ComPara.PortOpen) SendCommand("Version");
    SetModified(false);
}

void TfrmMain::FormShow(TObject* Sender) {}

void TfrmMain::FormResize(TObject* Sender) {
    if (Height < 400) Height = 400;
    if (Width < 500) Width = 500;
    // What the three fixed columns and a reserve of 27 pixels leave is shared about 4 to 6. The
    // division comes first, and the last column takes the remainder: 405 gives 40 * 4 = 160 and
    // 245.
    int free = sGrid->Width - 27 - sGrid->ColWidths(0) - sGrid->ColWidths(1) - sGrid->ColWidths(2);
    int comments = (free / 10) * 4;
    sGrid->SetColWidth(3, comments);
    sGrid->SetColWidth(4, free - comments);
}

void TfrmMain::FormClose(TObject* Sender, TCloseAction& Action) {
    // The close box waits for a running download as Quit does: the port
    // must not close under it.
    if (LayoutDownloadRunning()) {
        Action = caNone;
        return;
    }
    WindowState = wsMinimized;
    WriteSettings();
    ClosePort();
}

void TfrmMain::mmFileComClick(TObject* Sender) {
    // The port is closed before the dialog opens and isn't reopened here after a cancel. "Version"
    // is sent only if the port is open once the dialog is gone.
    ClosePort();
    auto frmCom = std::make_unique<TfrmCom>(this);
    if (frmCom->ShowModal() == mrOk) WriteSettings();
    frmCom.reset();
    if (ComPara.PortOpen) SendCommand("Version");
}

void TfrmMain::ShowPort(const std::string& name, bool closed) { PortPanel()->Text = closed ? name + ":OFF" : name; }

void TfrmMain::ShowNotice(const std::string& text) { NoticePanel()->Text = text; }

void TfrmMain::ShowSettingsNotWritten(const std::string& path) { FilePanel()->Text = "NG ... " + path; }

// The pane is cleared first once it holds more than 1000 lines.
void TfrmMain::ShowReceivedLine(const std::string& text) {
    TMemoLines& lines = memoRecv->Lines;
    if (lines.Count() > 1000) lines.Clear();
    lines.Add(text);
}

// CloseOnError calls this last, when the port already counts as closed, so the message box doesn't
// hold up the cleanup.
void TfrmMain::ShowPortLost(const std::string& message) {
    Application->MessageBox(message, "確認", MB_OK | MB_ICONEXCLAMATION);
}

void TfrmMain::mmFileQuitClick(TObject* Sender) { Close(); }

void TfrmMain::btnLayoutClick(TObject* Sender) {
    if (frmLayout->Visible()) {
        frmLayout->Close();
        return;
    }
    frmLayout->Top = Top();
    frmLayout->Left = Screen->Width() - frmLayout->Width - 20;
    // Puts the main window 20 pixels left of the layout window, but not beyond the screen's left
    // edge, where the two may overlap.
    int left = frmLayout->Left - Width - 20;
    Left = left < 0 ? 0 : left;
    frmLayout->Show();
}

void TfrmMain::sBarDblClick(TObject* Sender) {
    // Tag holds the switch state between double clicks: 0 is off, 1 shows the log notice, the wave
    // edit item and the print button.
    bool on = sBar->Tag == 0;
    sBar->Tag = on ? 1 : 0;
    NoticePanel()->Text = on ? "解析Log" : "";
    ppWaveEdit->Visible = on;
    btnTablePrint->Visible = on;
}

void TfrmMain::btnTableWriteClick(TObject* Sender) {}

void TfrmMain::SetModified(bool modified) {
    if (!modified) NoticePanel()->Text = "";
}

void TfrmMain::InitTableGrid() {
    struct Title {
        const char* text;
        int width;
    };
    static const Title titles[] = {{"LNo.", 32}, {"Carry", 64}, {"Frames", 48}, {"Comments", 150}, {"Result", 150}};
    for (int c = 0; c < 5; ++c) {
        sGrid->Cells[c][0] = titles[c].text;
        sGrid->SetColWidth(c, titles[c].width);
    }
    // 70 entries and the title row. Table row r shows entry r - 1 of WaveTable, which is why
    // SendWaveEntry selects index + 1.
    sGrid->RowCount = 71;
    for (int r = 1; r <= 70; ++r) sGrid->Cells[0][r] = Format("%03d", r);
}

}  // namespace kvx5
