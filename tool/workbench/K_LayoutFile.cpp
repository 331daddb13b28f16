// The layout file beside the table file.
#include "K_Layout.h"
#include "os/textfile.h"
#include "os/wholefile.h"
#include "vcl/sysutils.h"

namespace kvx5 {

namespace {

const char* const kLayoutHeader = "K-VX5 Layout File";
constexpr int kLayoutRows = 15;
constexpr int kKeyCols = 8;
constexpr int kHeaderSize = 255;    // the header is looked for in the first 254 bytes
constexpr int kRowLineSize = 1024;  // a row line with at most 1023, its LF counted

}  // namespace

void TfrmLayout::SaveLayout(const std::string& path, os::WholeFiles& save) {
    std::string text = Format("K-VX5 Layout File : %s\n", ExtractFileName(path).c_str());
    for (int r = 1; r <= kLayoutRows; ++r) {
        text += Format("[%02d],", r);
        for (int c = 1; c <= kKeyCols; ++c) text += Trim(sGrid->Cells[c][r]) + ",";
        text += "\n";
    }
    save.Add(path, os::TextModeBytes(text));
}

// A layout that cannot be written whole leaves the file as it was.
void TfrmLayout::SaveLayout(const std::string& path) {
    os::WholeFiles save;
    SaveLayout(path, save);
    save.Commit();
}

void TfrmLayout::LoadLayout(const std::string& path) {
    for (int r = 1; r < sGrid->RowCount; ++r)
        for (int c = 1; c <= kKeyCols; ++c) sGrid->Cells[c][r] = "";
    os::TextFile f;
    if (!f.Open(path)) {
        sBar->Panels(1)->Text = "";
        return;
    }
    std::string line;
    if (!f.ReadLineDropRest(line, kHeaderSize) || Pos(kLayoutHeader, line) == 0) {
        if (Application->MessageBox("K-VX5のレイアウトファイルでは有りません。\n強制的に開きますか？", "警告",
                                    MB_OKCANCEL) != IDOK) {
            sBar->Panels(1)->Text = "";
            return;
        }
    }
    for (int r = 1; r <= kLayoutRows; ++r) {
        if (!f.ReadLine(line, kRowLineSize) || line[0] != '[') break;
        // The bracketed number and its comma take the first five bytes.
        size_t from = 5;
        int c = 1;
        for (size_t i = from; i < line.size() && c <= kKeyCols; ++i) {
            if (line[i] != ',') continue;
            sGrid->Cells[c++][r] = line.substr(from, i - from);
            from = i + 1;
        }
    }
    f.Close();
    sBar->Panels(1)->Text = path;
}

}  // namespace kvx5
