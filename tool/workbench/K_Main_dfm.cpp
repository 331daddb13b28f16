// Window description of the main window: controls, design values, captions
// and event bindings.
#include "K_Main.h"

namespace kvx5 {

namespace {

// Callers pass a negative height, which in the VCL means the character size without its leading.
TFont FontOf(const char* name, int height) {
    TFont f;
    f.Name = name;
    f.Height = height;
    return f;
}

// The owner frees the item, so callers keep a plain pointer. Without a click argument the event
// stays empty, as for the separators and Cancel.
TMenuItem* Item(TComponent* owner, const char* caption, TNotifyEvent click = {}) {
    auto* m = new TMenuItem(owner);
    m->Caption = caption;
    m->OnClick = std::move(click);
    return m;
}

}  // namespace

// Runs from the constructor, before FormCreate, which replaces some of these design values.
// Containers are made before their contents, because a child is handed its container when
// constructed and several bounds are worked out from the container's client size.
void TfrmMain::CreateControls() {
    Caption = "frmMain";
    SetFont(FontOf("ＭＳ Ｐゴシック", -12));
    Position = poScreenCenter;
    // Starting size only: FormCreate sets the width to 600 and takes the height from the screen.
    SetBounds(0, 0, 950, 567);
    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnResize = [this](TObject* s) { FormResize(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };

    MainMenu1 = new TMainMenu(this);
    mmFile = Item(this, "ﾌｧｲﾙ (&File)");
    mmCleate = Item(this, "新規作成 (&New)", [this](TObject* s) { mmCleateClick(s); });
    mmFileOpen = Item(this, "ﾌｧｲﾙを開く (&Open)", [this](TObject* s) { mmFileOpenClick(s); });
    mmFileSave = Item(this, "ﾌｧｲﾙに保存 (&Save)", [this](TObject* s) { mmFileSaveClick(s); });
    // A caption of "-" makes the item a separator line.
    N2 = Item(this, "-");
    mmFileCom = Item(this, "通信の設定 (&Com)", [this](TObject* s) { mmFileComClick(s); });
    N1 = Item(this, "-");
    mmFileQuit = Item(this, "終了 (&Quit)", [this](TObject* s) { mmFileQuitClick(s); });
    for (TMenuItem* m : {mmCleate, mmFileOpen, mmFileSave, N2, mmFileCom, N1, mmFileQuit}) mmFile->Add(m);
    MainMenu1->Add(mmFile);
    SetMenu(MainMenu1);

    sBar = new TStatusBar(this);
    // PortPanel, NoticePanel and FilePanel find these three by index, so their order is fixed.
    sBar->AddPanel(80);
    sBar->AddPanel(60);
    sBar->AddPanel(60);
    sBar->OnDblClick = [this](TObject* s) { sBarDblClick(s); };

    pnlTop = new TPanel(this);
    pnlTop->SetBounds(0, 0, ClientWidth(), 29);
    pnlTop->BevelInner = bvRaised;
    pnlTop->BevelOuter = bvLowered;
    pnlTop->Align = alTop;

    btnTest = new TButton(pnlTop);
    btnTest->SetBounds(4, 4, 75, 21);
    btnTest->Caption = "発射テスト";
    btnTest->OnClick = [this](TObject* s) { btnTestClick(s); };

    ckCursor = new TCheckBox(pnlTop);
    ckCursor->SetBounds(84, 8, 89, 17);
    ckCursor->Caption = "Cursor Auto";
    ckCursor->Checked = true;

    // A speed button takes no keyboard focus, so a click leaves the focus where it was, for
    // example in the grid.
    btnLayout = new TSpeedButton(pnlTop);
    btnLayout->SetBounds(180, 4, 109, 21);
    btnLayout->Caption = "Remocon Setteing";
    btnLayout->OnClick = [this](TObject* s) { btnLayoutClick(s); };

    btnTablePrint = new TSpeedButton(pnlTop);
    btnTablePrint->SetBounds(pnlTop->ClientWidth() - 7 - 73, 4, 73, 21);
    btnTablePrint->Caption = "Table 印刷";
    btnTablePrint->Anchors = akTop | akRight;
    // Stays hidden until a double-click on the status bar turns the analysis log on; ppWaveEdit
    // below follows the same switch.
    btnTablePrint->Visible = false;
    btnTablePrint->OnClick = [this](TObject* s) { btnTablePrintClick(s); };

    ppMenu = new TPopupMenu(this);
    ppMenu->OnPopup = [this](TObject* s) { ppMenuPopup(s); };
    ppCopy = Item(this, "コピー　(&Copy)", [this](TObject* s) { ppCopyClick(s); });
    ppPaste = Item(this, "貼付け (&Paste)", [this](TObject* s) { ppPasteClick(s); });
    ppDelete = Item(this, "削除 (&Delete)", [this](TObject* s) { ppDeleteClick(s); });
    ppInsert = Item(this, "挿入 (&Insert)", [this](TObject* s) { ppInsertClick(s); });
    N4 = Item(this, "-");
    ppWaveEdit = Item(this, "波形情報の編集", [this](TObject* s) { ppWaveEditClick(s); });
    ppWaveEdit->Visible = false;
    // Has no handler: choosing it just closes the menu.
    ppCancel = Item(this, "ｷｬﾝｾﾙ (&Cancel)");
    for (TMenuItem* m : {ppCopy, ppPaste, ppDelete, ppInsert, N4, ppWaveEdit, ppCancel}) ppMenu->Add(m);

    // Pairs of description and mask. FilterIndex counts the pairs from 1, so the open and save
    // handlers' 2 is Csv, and 3 is Bmp, which saving refuses. Reordering the pairs means changing
    // those numbers too.
    const char* fileFilter =
        "ﾃｷｽﾄﾌｧｲﾙ (*.Txt)|*.Txt|ｶﾝﾏ形式ﾃﾞｰﾀﾌｧｲﾙ (*.Csv)|*.Csv|ﾘﾓｺﾝ波形ｲﾒｰｼﾞﾌｧｲﾙ (*.Bmp)|*.Bmp|全てのﾌｧｲﾙ (*.*)|*.*";
    dlgOpen = new TOpenDialog(this);
    dlgOpen->Filter = fileFilter;
    dlgSave = new TSaveDialog(this);
    dlgSave->Filter = fileFilter;
    // The dialog itself asks before an existing file is replaced and turns down read-only files,
    // so mmFileSaveClick makes no such check.
    dlgSave->Options = ofOverwritePrompt | ofHideReadOnly | ofNoReadOnlyReturn | ofEnableSizing;
    dlgPrint = new TPrintDialog(this);

    sGrid = new TStringGrid(this);
    sGrid->SetFont(FontOf("ＭＳ ゴシック", -13));
    sGrid->ColCount = 5;
    sGrid->RowCount = 71;
    sGrid->FixedCols = 1;
    sGrid->FixedRows = 1;
    sGrid->DefaultRowHeight = 18;
    // goRowSelect matches the initial Tag of 0, row mode. sGridSelectCell takes it out for the
    // columns other than Carry, since a grid with row selection does not let its cells be edited
    // even with goEditing set.
    sGrid->Options = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goDrawFocusSelected | goColSizing |
                     goEditing | goRowSelect | goThumbTracking;
    sGrid->PopupMenu = ppMenu;
    sGrid->SetBounds(0, 29, ClientWidth(), 300);
    sGrid->OnSelectCell = [this](TObject* s, int c, int r, bool& can) { sGridSelectCell(s, c, r, can); };
    sGrid->OnKeyPress = [this](TObject* s, char& k) { sGridKeyPress(s, k); };
    sGrid->OnDblClick = [this](TObject* s) { sGridDblClick(s); };

    pnlRecv = new TPanel(this);
    // The top at 219 above the bottom edge and the height of 200 leave 19 pixels for the status
    // bar.
    pnlRecv->SetBounds(0, ClientHeight() - 219, ClientWidth(), 200);
    pnlRecv->BevelInner = bvRaised;
    pnlRecv->BevelOuter = bvLowered;

    splitter = new TSplitter(this);
    // 228 less its height of 9 is 219, so the splitter ends exactly where pnlRecv begins.
    splitter->SetBounds(0, ClientHeight() - 228, ClientWidth(), 9);

    // A child of pnlRecv, so the send box moves with the pane when the splitter is dragged.
    pnlSend = new TPanel(pnlRecv);
    pnlSend->SetBounds(0, 0, pnlRecv->ClientWidth(), 33);
    pnlSend->Align = alTop;

    btnSend = new TButton(pnlSend);
    btnSend->SetBounds(4, 4, 77, 25);
    btnSend->Caption = "K-VXに送信";
    btnSend->OnClick = [this](TObject* s) { btnSendClick(s); };

    cmbSendText = new TComboBox(pnlSend);
    cmbSendText->SetBounds(88, 7, 649, 20);
    // Anchored on both sides, the box stretches with the window, while btnRecvClear, anchored
    // right only, keeps its gap of 4 pixels beside it.
    cmbSendText->Anchors = akLeft | akTop | akRight;
    cmbSendText->OnKeyPress = [this](TObject* s, char& k) { cmbSendTextKeyPress(s, k); };

    btnRecvClear = new TSpeedButton(pnlSend);
    btnRecvClear->SetBounds(88 + 649 + 4, 4, 53, 25);
    btnRecvClear->Caption = "Clear";
    btnRecvClear->Anchors = akTop | akRight;
    btnRecvClear->OnClick = [this](TObject* s) { btnRecvClearClick(s); };

    memoRecv = new TMemo(pnlRecv);
    memoRecv->SetFont(FontOf("ＭＳ ゴシック", -15));
    memoRecv->ScrollBars = ssBoth;
    memoRecv->WordWrap = false;
    // Read-only text can still be selected, which memoRecvDblClick depends on.
    memoRecv->ReadOnly = true;
    // Fills pnlRecv below the 33 pixels of pnlSend: 33 + 167 = 200.
    memoRecv->SetBounds(0, 33, pnlRecv->ClientWidth(), 167);
    memoRecv->OnDblClick = [this](TObject* s) { memoRecvDblClick(s); };
}

}  // namespace kvx5
