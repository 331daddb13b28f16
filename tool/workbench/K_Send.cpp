// The send box, the received-text pane and the fire test.
#include "K_Com.h"
#include "K_Main.h"

void TfrmMain::btnSendClick(TObject* Sender) {}
void TfrmMain::cmbSendTextKeyPress(TObject* Sender, char& Key) {}
void TfrmMain::AddSendHistory(const std::string& text) {}
void TfrmMain::btnRecvClearClick(TObject* Sender) {}
void TfrmMain::memoRecvDblClick(TObject* Sender) {}
void TfrmMain::btnTestClick(TObject* Sender) {}
