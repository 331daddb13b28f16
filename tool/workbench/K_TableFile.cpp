// The table file: the 70 rows' text cells and code records on disk.
#include <algorithm>
#include <cerrno>

#include "K_Cmd.h"
#include "K_Layout.h"
#include "K_Main.h"
#include "os/filebytes.h"
#include "os/textfile.h"
#include "os/wholefile.h"
#include "vcl/sysutils.h"

namespace kvx5 {

namespace {

const char* const kTableHeader = "K-VX6 Table File";
const char* const kLayoutExt = ".VX5";
constexpr int kHeaderSize = 255;    // the header is looked for in the first 254 bytes
constexpr int kTextCols = 4;        // Carry, Frames, Comments, Result
constexpr int kBmpFilter = 3;

// The record as the file and the analysis log show it, up to the last digit
// of "Twd:".
std::string RecordFields(const WaveInfo& w) {
    std::string s = CmdTwc(w.Carry) + "," + CmdTwb(w.DataBits) + "," + CmdTwr(w.RepeatBit) + ",";
    for (int k = 0; k < 16; ++k) s += Format("Twp:%01X:%05d %06d,", k, w.High[k], w.Width[k]);
    return s + CmdTwd(PatternDigits(w));
}

// A hexadecimal digit, raising the conversion error for any other byte.
std::uint8_t HexDigit(const std::string& byte) { return static_cast<std::uint8_t>(StrToInt("0x" + byte)); }

// Fills one table row from a row line, field by field, so that a conversion
// error leaves the fields before it in place.
void ReadRowLine(TStringGrid* grid, int row, std::string s) {
    const size_t L = s.size();
    if (L >= 2) s[L - 2] = ',';
    const bool older = L >= 4 && s[3] == ']';
    WaveInfo& w = WaveTable[row - 1];
    int c = 1;
    size_t from = older ? 5 : 6;
    for (size_t i = from; i + 1 < L; ++i) {
        if (s[i] != ',') continue;
        const std::string field = s.substr(from, i - from);
        from = i + 1;
        if (c >= 4) {
            static const char* const prefixes[] = {"Twc:", "Twb:", "Twr:", "Twp:", "Twd:"};
            for (int p = 0; p < 5; ++p)
                if (field.compare(0, 4, prefixes[p]) == 0) c = 5 + p;
        }
        const std::string value = field.size() > 4 ? field.substr(4) : std::string();
        switch (c) {
            case 1:
            case 2:
            case 3:
                grid->Cells[c][row] = field;
                c = older && c == 3 ? 5 : c + 1;
                break;
            case 4:
                grid->Cells[4][row] = field;
                c = 5;
                break;
            case 5:
                w.Carry = StrToIntDef(value, 0);
                c = 6;
                break;
            case 6:
                w.DataBits = StrToIntDef(value, 0);
                c = 7;
                break;
            case 7:
                w.RepeatBit = StrToIntDef(value, 0);
                c = 8;
                break;
            case 8: {
                int k = HexDigit(Copy(value, 1, 1));
                w.High[k] = StrToInt(Copy(value, 3, 5));
                w.Width[k] = StrToInt(Copy(value, 9, 6));
                c = k == 15 ? 9 : 8;
                break;
            }
            case 9: {
                size_t n = std::min(value.size(), sizeof w.Pcode);
                for (size_t j = 0; j < n; ++j) w.Pcode[j] = HexDigit(value.substr(j, 1));
                c = 10;
                break;
            }
            default:
                break;
        }
    }
}

}  // namespace

void TfrmMain::mmFileOpenClick(TObject* Sender) {
    dlgOpen->DefaultExt = "Csv";
    dlgOpen->FilterIndex = 2;
    if (!dlgOpen->Execute()) return;
    const std::string path = dlgOpen->FileName;
    if (!ReadTableFile(path)) return;
    dlgSave->FileName = path;
    sGrid->SetCol(1);
    sGrid->SetRow(1);
    frmLayout->LoadLayout(ChangeFileExt(path, kLayoutExt));
    if (!frmLayout->Visible()) btnLayoutClick(this);
}

void TfrmMain::mmFileSaveClick(TObject* Sender) {
    dlgSave->DefaultExt = "Csv";
    dlgSave->FilterIndex = 2;
    if (!dlgSave->Execute()) return;
    if (dlgSave->FilterIndex == kBmpFilter) {
        Application->MessageBox("選択されたファイル形式では保存出来ません。", "警告", MB_OKCANCEL);
        return;
    }
    const std::string path = dlgSave->FileName;
    // The table and its layout are one save: both reach the disk, or neither
    // file changes.
    os::WholeFiles save;
    WriteTableFile(path, save);
    // A table saved under the layout's own extension would be overwritten by
    // its layout.
    const std::string layoutPath = ChangeFileExt(path, kLayoutExt);
    if (layoutPath != path) frmLayout->SaveLayout(layoutPath, save);
    if (!save.Commit()) {
        Application->MessageBox(save.FailedPath() + " に保存出来ません。\n" + os::SystemReason(save.Error()), "確認",
                                MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    FilePanel()->Text = path;
    SetModified(false);
}

void TfrmMain::WriteTableFile(const std::string& path, os::WholeFiles& save) {
    std::string text = std::string(kTableHeader) + "\n";
    for (int r = 1; r <= kTableRows; ++r) {
        text += Format("[%03d],", r);
        for (int c = 1; c <= kTextCols; ++c) text += Trim(sGrid->Cells[c][r]) + ",";
        text += RecordFields(WaveTable[r - 1]) + ",\n";
    }
    save.Add(path, os::TextModeBytes(text));
}

bool TfrmMain::ReadTableFile(const std::string& path) {
    FilePanel()->Text = "";
    os::TextFile f;
    if (!f.Open(path)) {
        Application->MessageBox(path + " を開けません。\n" + os::ReadFailureReason(errno), "確認", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    std::string line;
    if (!f.ReadLineDropRest(line, kHeaderSize) || Pos(kTableHeader, line) == 0) {
        if (Application->MessageBox("K-VX6のテーブルファイルでは有りません。\n強制的に開きますか？", "警告",
                                    MB_OKCANCEL) != IDOK)
            return false;
    }
    for (int r = 1; r <= kTableRows; ++r) {
        for (int c = 1; c <= kTextCols; ++c) sGrid->Cells[c][r] = "";
        ClearWaveInfo(r);
    }
    memoRecv->Lines.Clear();
    for (int r = 1; r <= kTableRows; ++r) {
        // Whole lines, however long: every table the writer writes reads back.
        if (!f.ReadWholeLine(line) || line[0] != '[') break;
        // The last line of a file may lack its line end; it keeps its last byte.
        if (line.back() != '\n') line += '\n';
        ReadRowLine(sGrid, r, line);
    }
    f.Close();
    if (sBar->Tag != 0) {
        for (int r = 1; r <= kTableRows; ++r)
            if (WaveTable[r - 1].Carry != 0) memoRecv->Lines.Add(Format("[%03d] ", r) + RecordFields(WaveTable[r - 1]));
    }
    FilePanel()->Text = path;
    return true;
}

}  // namespace kvx5
