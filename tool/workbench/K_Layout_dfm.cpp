// Window description of the remote-layout window.
#include "K_Layout.h"

namespace kvx5 {

namespace {

// A negative height gives the character height in pixels, without the internal leading.
TFont GridFont() {
    TFont f;
    f.Name = "ＭＳ ゴシック";
    f.Height = -13;
    return f;
}

}  // namespace

// The order matters: the client size is set before the panels read it, and the status bar exists
// before pnlBase subtracts its height.
void TfrmLayout::CreateControls() {
    Caption = "frmLayout";
    SetClientSize(664, 350);
    OnCreate = [this](TObject* s) { FormCreate(s); };

    sBar = new TStatusBar(this);
    // The first panel shows row and code after SetCell. The second holds the path of the layout
    // file last read, and SaveToLayoutFile takes its target from there, so its text is more than
    // display.
    sBar->AddPanel(80);
    sBar->AddPanel(50);

    pnlTop = new TPanel(this);
    pnlTop->SetBounds(0, 0, ClientWidth(), 33);

    btnTableWrite = new TButton(pnlTop);
    btnTableWrite->SetBounds(4, 4, 89, 25);
    btnTableWrite->Caption = "K-VX5 登録";
    btnTableWrite->OnClick = [this](TObject* s) { btnTableWriteClick(s); };

    lblFct = new TLabel(pnlTop);
    lblFct->Caption = "Frames";
    lblFct->Left = 100;
    lblFct->Top = 10;

    edtFct = new TEdit(pnlTop);
    edtFct->SetBounds(145, 6, 21, 21);

    lblWct = new TLabel(pnlTop);
    lblWct->Caption = "Wait";
    lblWct->Left = 174;
    lblWct->Top = 10;

    edtWct = new TEdit(pnlTop);
    edtWct->SetBounds(204, 6, 21, 21);

    btnTest = new TButton(pnlTop);
    btnTest->SetBounds(234, 4, 75, 25);
    btnTest->Caption = "発射テスト";
    btnTest->OnClick = [this](TObject* s) { btnTestClick(s); };

    btnDel = new TButton(pnlTop);
    // Places the button 4 pixels from the panel's right edge; the anchors below keep that gap when
    // the panel changes width.
    btnDel->SetBounds(pnlTop->ClientWidth() - 4 - 75, 4, 75, 25);
    btnDel->Caption = "Cell 削除";
    btnDel->Anchors = akTop | akRight;
    btnDel->OnClick = [this](TObject* s) { btnDelClick(s); };

    pnlBase = new TPanel(this);
    pnlBase->SetBounds(0, 33, ClientWidth(), ClientHeight() - 33 - sBar->Height);
    pnlBase->BevelOuter = bvNone;

    sGrid = new TStringGrid(pnlBase);
    sGrid->SetFont(GridFont());
    // One label column and eight keys, one title row and fifteen key rows. InitGrid(15) sets the
    // same counts again.
    sGrid->ColCount = 9;
    sGrid->RowCount = 16;
    sGrid->FixedCols = 1;
    sGrid->FixedRows = 1;
    sGrid->DefaultRowHeight = 17;
    sGrid->DefaultColWidth = 100;
    // Without goEditing the cells can't be typed into; they are filled by code such as SetCell and
    // LoadLayout.
    sGrid->Options = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine;
    sGrid->SetBounds(0, 0, pnlBase->ClientWidth(), pnlBase->ClientHeight());
    sGrid->OnSelectCell = [this](TObject* s, int c, int r, bool& can) { sGridSelectCell(s, c, r, can); };
}

}  // namespace kvx5
