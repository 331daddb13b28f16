// The table file: the 70 rows' text cells and code records on disk.
#include "K_Layout.h"
#include "K_Main.h"

void TfrmMain::mmFileOpenClick(TObject* Sender) {}
void TfrmMain::mmFileSaveClick(TObject* Sender) {}
void TfrmMain::WriteTableFile(const std::string& path) {}
bool TfrmMain::ReadTableFile(const std::string& path) { return false; }
