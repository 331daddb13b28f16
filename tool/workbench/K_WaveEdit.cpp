// The wave-information dialog: filling it from a code entry, storing it back
// into the table, and sending its fields to the board as they stand.
#include "K_WaveEdit.h"

#include "K_Cmd.h"
#include "K_Com.h"
#include "K_Main.h"
#include "vcl/sysutils.h"

namespace kvx5 {

// Opening an entry copies it from WaveTable into text fields and a grid, and from then on those
// controls hold the working data. OK and IR Out both read them back through ReadFields into a
// local record. OK checks that record and the pattern text first, then writes them to the row that
// the main form selects. IR Out builds command lines from the same controls and sends them without
// storing anything in WaveTable.
TfrmWaveEdit* frmWaveEdit = nullptr;

namespace {

// Must match the High and Width array lengths in WaveInfo and the grid's rows below its header.
constexpr int kPatterns = 16;
constexpr int kMaxSymbols = sizeof(WaveInfo::Pcode);
constexpr int kMinWidth = 337;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The character at byte i: a double-byte character is both its bytes.
std::string CharAt(const std::string& s, size_t i) {
    // A lead byte that ends the string has no partner, so it is returned alone.
    size_t n = IsSjisLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1;
    return s.substr(i, n);
}

}  // namespace

std::string PcodeRuler(int symbols) {
    std::string ruler;
    for (int i = 0; i < symbols; ++i) {
        // The tens digit wraps at 100, so each mark stays one character wide. For 12 symbols the
        // result is "0----+----1-".
        if (i % 10 == 0) ruler += static_cast<char>('0' + (i / 10) % 10);
        else if (i % 5 == 0) ruler += '+';
        else ruler += '-';
    }
    return ruler;
}

TfrmWaveEdit::TfrmWaveEdit(TComponent* Owner) : TForm(Owner) { CreateControls(); }

void TfrmWaveEdit::FormCreate(TObject* Sender) {
    sGrid->Cells[0][0] = " Pcode";
    sGrid->Cells[1][0] = " High";
    sGrid->Cells[2][0] = " Width";
    for (int r = 1; r <= kPatterns; ++r) sGrid->Cells[0][r] = Format(" Pcode:%01X", r - 1);
    edtCarry->Text = "";
    edtDataBits->Text = "";
    edtRepeatBit->Text = "";
    edtPcode->Text = "";
}

void TfrmWaveEdit::Fill(const WaveInfo& w) {
    static const char hex[] = "0123456789ABCDEF";
    // A record holds at most 4096 symbols, whatever its DataBits says.
    int symbols = UsedSymbols(w.DataBits);
    edtCarry->Text = Format("%3d", w.Carry);
    edtDataBits->Text = Format("%3d", w.DataBits);
    edtRepeatBit->Text = Format("%4d", w.RepeatBit);
    std::string digits;
    // The mask keeps the index inside the 16 digits even if a stored symbol has high bits set.
    for (int i = 0; i < symbols; ++i) digits += hex[w.Pcode[i] & 0x0F];
    edtPcode->Text = digits;

    bool ended = false;
    for (int k = 0; k < kPatterns; ++k) {
        // The first zero High ends the list, and later pairs stay blank even if they hold values.
        // High values 100, 50, 0, 30 fill two rows only. ReadFields turns the blank rows back into
        // zeros.
        ended = ended || w.High[k] == 0;
        sGrid->Cells[1][k + 1] = ended ? std::string() : Format("%5d", w.High[k]);
        sGrid->Cells[2][k + 1] = ended ? std::string() : Format("%6d", w.Width[k]);
    }

    // The caption comes first because the width test below measures the label with the new ruler
    // in it. A ruler 400 wide gives a dialog 432 wide; up to 305 the minimum holds.
    lblPcode->Caption = PcodeRuler(symbols);
    Width = kMinWidth;
    if (lblPcode->Width + 32 > kMinWidth) Width = lblPcode->Width + 32;
}

void TfrmMain::ppWaveEditClick(TObject* Sender) {
    int r = sGrid->Row();
    TRect cell = sGrid->CellRect(2, r);
    frmWaveEdit->Top = Top + sGrid->Top + cell.Top + 72;
    frmWaveEdit->Left = Left + sGrid->Left + cell.Left;
    // Grid rows count from 1 below the header and table entries from 0, so a data row must be
    // selected here.
    frmWaveEdit->Fill(WaveTable[r - 1]);
    frmWaveEdit->Show();
}

// Counted in bytes: a double-byte character counts two.
void TfrmWaveEdit::edtPcodeChange(TObject* Sender) { edtDataBits->Text = IntToStr(edtPcode->Text().size()); }

// Blank or unreadable text is no error here: Carry falls back to 380 and the other numbers to 0.
void TfrmWaveEdit::ReadFields(WaveInfo& w) const {
    w.Carry = StrToIntDef(edtCarry->Text, 380);
    w.DataBits = StrToIntDef(edtDataBits->Text, 0);
    w.RepeatBit = StrToIntDef(edtRepeatBit->Text, 0);
    for (int k = 0; k < kPatterns; ++k) {
        w.High[k] = StrToIntDef(sGrid->Cells[1][k + 1], 0);
        w.Width[k] = StrToIntDef(sGrid->Cells[2][k + 1], 0);
    }
}

void TfrmWaveEdit::btnOkClick(TObject* Sender) {
    const std::string pattern = edtPcode->Text;
    // Checking the digits before anything is stored means a bad character leaves the table
    // untouched. The exception also leaves the loop at once, so a double-byte character is never
    // examined from its second byte.
    for (size_t i = 0; i < pattern.size(); ++i)
        if (HexDigit(pattern[i]) < 0) StrToInt("0x" + CharAt(pattern, i));  // raises the conversion error

    WaveInfo fields;
    ReadFields(fields);
    // An entry holds 4096 symbols: more is refused rather than cut, so nothing typed is lost unseen.
    if (pattern.size() > static_cast<size_t>(kMaxSymbols)) {
        Application->MessageBox("Pattern Code は 4096 文字までにして下さい", "確認", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // DataBits can be typed separately from the pattern, so it needs its own range check. Both
    // refusals leave the dialog open with its text intact.
    if (fields.DataBits < 0 || fields.DataBits > kMaxSymbols) {
        Application->MessageBox("DataBits は 0 から 4096 までにして下さい", "確認", MB_OK | MB_ICONEXCLAMATION);
        return;
    }

    TStringGrid* table = frmMain->sGrid;
    // The source row must be read before SelectEmptyRow moves the selection; the target row is
    // read after it. Columns 1 to 4 then carry the source row's texts over to the target.
    int s = table->Row();
    frmMain->SelectEmptyRow();
    int d = table->Row();
    for (int c = 1; c <= 4; ++c) table->Cells[c][d] = table->Cells[c][s];

    WaveInfo& e = WaveTable[d - 1];
    e.Carry = fields.Carry;
    e.DataBits = fields.DataBits;
    e.RepeatBit = fields.RepeatBit;
    for (int k = 0; k < kPatterns; ++k) {
        e.High[k] = fields.High[k];
        e.Width[k] = fields.Width[k];
    }
    // The checks above guarantee that each digit converts to 0 to 15 and that i stays below 4096.
    for (size_t i = 0; i < pattern.size(); ++i) e.Pcode[i] = static_cast<std::uint8_t>(HexDigit(pattern[i]));
    Close();
}

void TfrmWaveEdit::btnCancelClick(TObject* Sender) { Close(); }

void TfrmWaveEdit::btnIrOutClick(TObject* Sender) {
    if (edtPcode->Text().empty()) return;
    if (!ComPara.PortOpen) {
        Application->MessageBox("通信ポートを設定して下さい", "確認", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // A receive poll that is due runs here, before the lines go out back to back.
    Application->ProcessMessages();
    WaveInfo fields;
    ReadFields(fields);
    // The pattern goes out as typed, without the digit check that OK makes. Each line is also
    // added to the main form's memo after it is sent.
    for (const std::string& line : IrOutEntryLines(fields, edtPcode->Text)) {
        SendCommand(line);
        frmMain->memoRecv->Lines.Add(line);
    }
}

}  // namespace kvx5
