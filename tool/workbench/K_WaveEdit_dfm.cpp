// Window description of the wave-information dialog.
#include "K_WaveEdit.h"

namespace kvx5 {

namespace {

// A field's caption at its design place, moved left only as far as it takes
// to end clear of the field when the font draws it wider.
TLabel* FieldLabel(TWinControl* parent, int left, int top, const char* caption, const TEdit* field) {
    auto* l = new TLabel(parent);
    l->Left = left;
    l->Top = top;
    // The caption must be set before the test below, which relies on the label's drawn width.
    l->Caption = caption;
    // With left 240 and a field at 272, a caption 30 wide just fits and stays. One 32 wide would
    // reach 274 with its gap, so it moves to 238.
    if (l->Left + l->Width + 2 > field->Left) l->Left = field->Left - 2 - l->Width;
    return l;
}

TEdit* Edit(TWinControl* parent, int left, int top, int width) {
    auto* e = new TEdit(parent);
    e->SetBounds(left, top, width, 20);
    return e;
}

TButton* Button(TWinControl* parent, int left, int top, const char* caption, TNotifyEvent click) {
    auto* b = new TButton(parent);
    b->SetBounds(left, top, 75, 25);
    b->Caption = caption;
    b->OnClick = std::move(click);
    return b;
}

}  // namespace

void TfrmWaveEdit::CreateControls() {
    Caption = "frmWaveEdit";
    SetFont(TFont{.Name = "ＭＳ Ｐゴシック", .Height = -12});
    // The grid, the pattern field and its ruler share one fixed-pitch font.
    const TFont fixedPitch{.Name = "ＭＳ ゴシック", .Height = -12};
    BorderStyle = bsDialog;
    StayOnTop = true;
    SetClientSize(329, 210);
    // FormCreate writes to the grid and the edit fields, so it may run only after the rest of this
    // method has created them.
    OnCreate = [this](TObject* s) { FormCreate(s); };

    sGrid = new TStringGrid(this);
    sGrid->SetFont(fixedPitch);
    sGrid->ColCount = 3;
    // One header row plus the 16 rows that FormCreate labels and Fill and ReadFields walk through.
    sGrid->RowCount = 17;
    sGrid->FixedCols = 1;
    sGrid->FixedRows = 1;
    sGrid->DefaultRowHeight = 18;
    // goEditing lets High and Width be typed straight into the cells, where ReadFields picks them
    // up.
    sGrid->Options = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect | goEditing;
    sGrid->SetBounds(4, 4, 221, 161);

    edtPcode = Edit(this, 4, 184, 317);
    edtPcode->SetFont(fixedPitch);
    // Anchored on both sides, the field stretches along when Fill widens the dialog for a long
    // ruler.
    edtPcode->Anchors = akLeft | akTop | akRight;
    // Keeps DataBits in step with the pattern's length while it is edited.
    edtPcode->OnChange = [this](TObject* s) { edtPcodeChange(s); };

    btnOk = Button(this, 248, 36, "OK", [this](TObject* s) { btnOkClick(s); });
    btnCancel = Button(this, 248, 68, "ｷｬﾝｾﾙ", [this](TObject* s) { btnCancelClick(s); });

    // Each edit field is created before its label, because FieldLabel reads the field's Left to
    // place the caption.
    edtCarry = Edit(this, 272, 100, 49);
    lblCarry = FieldLabel(this, 240, 104, "Carry", edtCarry);
    edtRepeatBit = Edit(this, 292, 148, 29);
    lblRepeatBit = FieldLabel(this, 240, 152, "RepeatBit", edtRepeatBit);

    btnIrOut = Button(this, 248, 4, "IR Out", [this](TObject* s) { btnIrOutClick(s); });

    edtDataBits = Edit(this, 292, 124, 29);
    lblDataBits = FieldLabel(this, 240, 128, "DataBits", edtDataBits);

    lblPcode = new TLabel(this);
    // The ruler needs the pattern field's font so that its marks keep the same spacing as the
    // digits below.
    lblPcode->SetFont(fixedPitch);
    lblPcode->Left = 7;
    lblPcode->Top = 171;
    // This caption lasts only until the first Fill, which puts the ruler in its place.
    lblPcode->Caption = "Pattern Code";
}

}  // namespace kvx5
