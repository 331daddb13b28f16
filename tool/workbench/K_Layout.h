// The remote-layout window: 15 rows of 8 keys, each naming a code entry with
// its frame count and wait.
#pragma once

#include "vcl/controls.h"
#include "vcl/grids.h"
#include "vcl/stdctrls.h"

namespace os {
class WholeFiles;
}

namespace kvx5 {

class TfrmLayout : public TForm {
public:
    explicit TfrmLayout(TComponent* Owner);

    // Window description (K_Layout_dfm.cpp).
    TPanel* pnlTop;
    TButton* btnTableWrite;
    TLabel* lblFct;
    TEdit* edtFct;
    TLabel* lblWct;
    TEdit* edtWct;
    TButton* btnTest;
    TButton* btnDel;
    TPanel* pnlBase;
    TStringGrid* sGrid;
    TStatusBar* sBar;

    // Handlers.
    void FormCreate(TObject* Sender);
    void sGridSelectCell(TObject* Sender, int ACol, int ARow, bool& CanSelect);
    void btnDelClick(TObject* Sender);

    // Download and fire test (K_LayoutSend.cpp).
    void btnTableWriteClick(TObject* Sender);
    void btnTestClick(TObject* Sender);
    void SendLayoutRow(int row);
    void SendWaveEntry(int index);

    // Operations.
    void InitGrid(int rows);
    void SetCell(int code);

    // Layout file (K_LayoutFile.cpp).
    // Writes the layout file alone, or adds it to a save the caller commits.
    void SaveLayout(const std::string& path);
    void SaveLayout(const std::string& path, os::WholeFiles& save);
    void LoadLayout(const std::string& path);

private:
    void CreateControls();
};

extern TfrmLayout* frmLayout;

// A layout download is being sent.
bool LayoutDownloadRunning();

}  // namespace kvx5
