// The main window: the code table, the send box, the received-text pane and
// the status bar.
#pragma once

#include <string>

#include "vcl/controls.h"
#include "vcl/dialogs.h"
#include "vcl/grids.h"
#include "vcl/menus.h"
#include "vcl/stdctrls.h"
#include "K_Com.h"
#include "K_Wave.h"

namespace os {
class WholeFiles;
}

namespace kvx5 {

inline constexpr const char* AppTitle = "MORKEL K-VX5 Tool";

class TfrmMain : public TForm, public TLinkView {
public:
    explicit TfrmMain(TComponent* Owner);
    ~TfrmMain() override;

    // Window description (K_Main_dfm.cpp).
    TMainMenu* MainMenu1;
    TMenuItem* mmFile;
    TMenuItem* mmCleate;
    TMenuItem* mmFileOpen;
    TMenuItem* mmFileSave;
    TMenuItem* N2;
    TMenuItem* mmFileCom;
    TMenuItem* N1;
    TMenuItem* mmFileQuit;
    TPanel* pnlTop;
    TButton* btnTest;
    // While checked, a fire test moves the selection on to the next row.
    TCheckBox* ckCursor;
    TSpeedButton* btnLayout;
    TSpeedButton* btnTablePrint;
    // Tag is 0 while the Carry column is selected and whole rows are marked, 1 in the other
    // columns; the Enter key opens the pop-up menu only at 0.
    TStringGrid* sGrid;
    TSplitter* splitter;
    TPanel* pnlRecv;
    TPanel* pnlSend;
    TButton* btnSend;
    TComboBox* cmbSendText;
    TSpeedButton* btnRecvClear;
    TMemo* memoRecv;
    // Tag is the switch for the analysis log: 0 is normal work, 1 shows the extra commands and
    // makes the fire test send the row's own record.
    TStatusBar* sBar;
    TPopupMenu* ppMenu;
    // Tag keeps the number of the copied row, not its contents; 0 means that nothing has been
    // copied, and Paste then does nothing.
    TMenuItem* ppCopy;
    TMenuItem* ppPaste;
    TMenuItem* ppDelete;
    TMenuItem* ppInsert;
    TMenuItem* N4;
    TMenuItem* ppWaveEdit;
    TMenuItem* ppCancel;
    TOpenDialog* dlgOpen;
    TSaveDialog* dlgSave;
    TPrintDialog* dlgPrint;

    // Status panel roles.
    TStatusPanel* PortPanel() const { return sBar->Panels(0); }
    TStatusPanel* NoticePanel() const { return sBar->Panels(1); }
    // Path of the table file last read or completely written; New and a failed open leave it
    // empty.
    TStatusPanel* FilePanel() const { return sBar->Panels(2); }

    // Handlers.
    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormResize(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void mmFileQuitClick(TObject* Sender);
    void btnLayoutClick(TObject* Sender);
    void sBarDblClick(TObject* Sender);
    void btnTableWriteClick(TObject* Sender);

    // Code table (K_Table.cpp).
    void mmCleateClick(TObject* Sender);
    void sGridSelectCell(TObject* Sender, int ACol, int ARow, bool& CanSelect);
    void sGridKeyPress(TObject* Sender, char& Key);
    void ppMenuPopup(TObject* Sender);
    void ppCopyClick(TObject* Sender);
    void ppPasteClick(TObject* Sender);
    void ppDeleteClick(TObject* Sender);
    void ppInsertClick(TObject* Sender);
    void sGridDblClick(TObject* Sender);
    void btnClearClick(TObject* Sender);
    void ppLayoutSetClick(TObject* Sender);
    void ClearTable();
    // n is a grid row from 1 to kTableRows, not an index into WaveTable; other values are ignored.
    void ClearWaveInfo(int n);
    void SelectEmptyRow();

    // Send box, received-text pane and fire test (K_Send.cpp).
    void btnSendClick(TObject* Sender);
    void cmbSendTextKeyPress(TObject* Sender, char& Key);
    void AddSendHistory(const std::string& text);
    void btnRecvClearClick(TObject* Sender);
    void memoRecvDblClick(TObject* Sender);
    void btnTestClick(TObject* Sender);

    // Settings dialog.
    void mmFileComClick(TObject* Sender);

    // What the board link shows: the status bar and the received-text pane.
    void ShowPort(const std::string& name, bool closed) override;
    void ShowNotice(const std::string& text) override;
    void ShowSettingsNotWritten(const std::string& path) override;
    void ShowReceivedLine(const std::string& text) override;
    void ShowPortLost(const std::string& message) override;

    // Table file (K_TableFile.cpp).
    void mmFileOpenClick(TObject* Sender);
    void mmFileSaveClick(TObject* Sender);
    // Adds the table file to a save; the caller commits it.
    void WriteTableFile(const std::string& path, os::WholeFiles& save);
    bool ReadTableFile(const std::string& path);

    // Wave-information dialog (K_WaveEdit.cpp).
    void ppWaveEditClick(TObject* Sender);

    // Table print (K_TablePrint.cpp).
    void btnTablePrintClick(TObject* Sender);
    void PrintTable();

    // Operations.
    void SetModified(bool modified);
    void InitTableGrid();

private:
    void CreateControls();
};

extern TfrmMain* frmMain;

}  // namespace kvx5
