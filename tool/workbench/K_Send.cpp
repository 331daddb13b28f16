// The send box, the received-text pane and the fire test.
#include "K_Cmd.h"
#include "K_Com.h"
#include "K_Main.h"
#include "vcl/sysutils.h"

namespace kvx5 {

namespace {

void NotConnected() { Application->MessageBox("通信ポートを設定して下さい", "確認", MB_OK | MB_ICONEXCLAMATION); }

}  // namespace

void TfrmMain::btnSendClick(TObject* Sender) {
    if (!ComPara.PortOpen) {
        NotConnected();
        return;
    }
    std::string text = cmbSendText->Text;
    if (text.empty()) return;
    AddSendHistory(text);
    SendCommand(text);
}

// Enter stores the text in the history and moves the focus to the send button; sending is left to
// that button.
void TfrmMain::cmbSendTextKeyPress(TObject* Sender, char& Key) {
    if (Key != 13) return;
    std::string text = cmbSendText->Text;
    if (text.empty()) return;
    AddSendHistory(text);
    btnSend->SetFocus();
}

void TfrmMain::AddSendHistory(const std::string& text) {
    // A text already in the list is not added twice.
    if (cmbSendText->Items.IndexOf(text) >= 0) return;
    cmbSendText->Items.Add(text);
}

void TfrmMain::btnRecvClearClick(TObject* Sender) { memoRecv->Lines.Clear(); }

void TfrmMain::memoRecvDblClick(TObject* Sender) {
    // Extends the selection from its present start to as many as 200 characters, so that the text
    // can be read back through SelText.
    memoRecv->SetSelLength(200);
    std::string s = memoRecv->SelText();
    if (s.compare(0, 2, "m:") != 0) return;
    // For "m:12,a:34,b:56," the parts are 12, 34 and 56: the comma at position 5 closes the first,
    // and the next starts at 8. A part without a closing comma stays empty.
    std::string parts[3];
    int start = 3, n = 0;
    // Positions count from 1; a comma closes a part and skips the two characters after it.
    for (int i = 3; i <= 199 && i <= static_cast<int>(s.size()); ++i) {
        if (s[static_cast<size_t>(i - 1)] != ',') continue;
        parts[n] = start < i ? s.substr(static_cast<size_t>(start - 1), static_cast<size_t>(i - start)) : "";
        ++n;
        start = i + 3;
        if (n == 3) break;
    }
    cmbSendText->Text = CmdTm(parts[0], parts[1], parts[2]);
    memoRecv->SetSelLength(10);
}

void TfrmMain::btnTestClick(TObject* Sender) {
    if (!ComPara.PortOpen) {
        NotConnected();
        return;
    }
    int r = sGrid->Row();
    if (Trim(sGrid->Cells[1][r]).empty()) return;
    sGrid->SetCol(1);
    // Normally just the row number and a fixed value of 3 are sent. With the analysis log on, the
    // lines are built from the row's record and its Frames cell, and shown in the pane as well.
    if (sBar->Tag == 0) {
        SendCommand(CmdTwl(r));
        SendCommand(CmdTwf(3));
    } else {
        for (const std::string& line : FireTestEntryLines(WaveTable[r - 1], sGrid->Cells[2][r])) {
            SendCommand(line);
            memoRecv->Lines.Add(line);
        }
    }
    // From the last row there is nowhere to go, so the selection stays there.
    if (ckCursor->Checked && r < kTableRows) {
        sGrid->SetRow(r + 1);
        sGrid->SetCol(1);
    }
}

}  // namespace kvx5
