// The layout download and the layout fire test.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "K_Cmd.h"
#include "K_Com.h"
#include "K_Layout.h"
#include "K_Main.h"
#include "K_WaveEdit.h"
#include "vcl/menus.h"
#include "vcl/sysutils.h"

namespace kvx5 {

namespace {

constexpr std::uint32_t kReplyWaitMs = 1000;

bool Downloading = false;

// The waits of a download pump the message queue, so the windows stay live.
// While it runs, the operator's other sends and everything that changes the
// table or the layout are held off, so that no line comes between the
// download's lines and no entry changes while it is sent; each control gets
// its own state back afterwards, also when the download ends by an exception.
class DownloadLock {
public:
    DownloadLock() {
        Downloading = true;
        TfrmMain* m = frmMain;
        TfrmLayout* l = frmLayout;
        // The wave dialog may stand open beside the download: its send and its store wait too.
        for (Prop<bool>* e : {&m->mmFile->Enabled, &m->mmCleate->Enabled, &m->mmFileOpen->Enabled,
                              &m->mmFileSave->Enabled, &m->mmFileCom->Enabled, &m->mmFileQuit->Enabled,
                              &m->btnTest->Enabled, &m->btnTablePrint->Enabled,
                              &m->btnSend->Enabled, &m->cmbSendText->Enabled, &m->sGrid->Enabled,
                              &l->btnTableWrite->Enabled, &l->btnTest->Enabled, &l->btnDel->Enabled,
                              &frmWaveEdit->btnOk->Enabled, &frmWaveEdit->btnIrOut->Enabled}) {
            held_.push_back({e, *e});
            *e = false;
        }
    }
    ~DownloadLock() { Release(); }
    void Release() {
        for (auto it = held_.rbegin(); it != held_.rend(); ++it) *it->first = it->second;
        held_.clear();
        Downloading = false;
    }
    DownloadLock(const DownloadLock&) = delete;
    DownloadLock& operator=(const DownloadLock&) = delete;

private:
    std::vector<std::pair<Prop<bool>*, bool>> held_;
};

// A closed port (lost on the way) can bring no reply: its wait is skipped.
void AwaitReply() {
    if (ComPara.PortOpen) WaitAck(kReplyWaitMs);
}

void Notice(const std::string& text) { Application->MessageBox(text, "確認", MB_OK | MB_ICONEXCLAMATION); }

bool Agreed(const std::string& question) {
    return Application->MessageBox(question, "確認", MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
}

// To the layout file last read; without one nothing is written.
void SaveToLayoutFile(TfrmLayout* form) {
    std::string path = form->sBar->Panels(1)->Text;
    if (!path.empty()) form->SaveLayout(path);
}

}  // namespace

bool LayoutDownloadRunning() { return Downloading; }

void TfrmLayout::btnTableWriteClick(TObject* Sender) {
    if (Downloading) return;
    if (!ComPara.PortOpen) {
        Notice("通信ポートを設定して下さい");
        return;
    }
    if (!Agreed("ダウンロードを開始します。")) {
        if (Agreed("レイアウト情報を保存しますか？")) SaveToLayoutFile(this);
        return;
    }

    DownloadLock lock;
    for (int r = 1; r <= 15; ++r) {
        SendLayoutRow(r);
        if (!RecvAck) break;
    }
    if (RecvAck) {
        for (int j = 0; j < kTableRows; ++j) {
            if (WaveTable[j].Carry == 0) break;
            SendWaveEntry(j);
            if (!RecvAck) break;
        }
    }
    lock.Release();

    if (!RecvAck) {
        Notice("ダウンロードを中止しました");
        return;
    }
    SaveToLayoutFile(this);
    Notice("ダウンロード完了");
    sGrid->SetRow(1);
    sGrid->SetCol(1);
}

void TfrmLayout::SendLayoutRow(int row) {
    sGrid->SetCol(1);
    sGrid->SetRow(row);
    RecvAck = false;
    std::vector<std::string> keys;
    for (int c = 1; c <= 8; ++c) keys.push_back(sGrid->Cells[c][row]);
    std::string line = CmdKw(row, keys);
    SendCommand(line);
    frmMain->memoRecv->Lines.Add(line);
    AwaitReply();
}

void TfrmLayout::SendWaveEntry(int index) {
    if (index < 0 || index >= kTableRows) return;
    frmMain->sGrid->SetRow(index + 1);
    // Only the last line's reply reaches the caller.
    for (const std::string& line : DownloadEntryLines(WaveTable[index], index)) {
        RecvAck = false;
        SendCommand(line);
        AwaitReply();
    }
}

void TfrmLayout::btnTestClick(TObject* Sender) {
    if (Downloading) return;
    int c = sGrid->Col(), r = sGrid->Row();
    std::string key = Trim(sGrid->Cells[c][r]);
    if (key.empty()) return;
    SendCommand(CmdTwl(frmMain->sGrid->Row()));
    SendCommand(CmdTwf(ReadKeyCell(key).frames));

    int lastRow = sGrid->RowCount - 1;
    if (c + 1 <= 8) {
        if (sGrid->Cells[c + 1][r].empty() && r != lastRow) {
            sGrid->SetRow(r + 1);
            sGrid->SetCol(1);
        } else {
            sGrid->SetCol(c + 1);
        }
    } else {
        sGrid->SetRow(r != lastRow ? r + 1 : r);
        sGrid->SetCol(1);
    }
}

}  // namespace kvx5
