// The table print: one text line for each row whose Carry cell holds text.
#include <ctime>

#include "K_Main.h"
#include "vcl/printers.h"
#include "vcl/sysutils.h"

namespace kvx5 {

void TfrmMain::btnTablePrintClick(TObject* Sender) {
    // The dialog would set up the printer a running job still paints on.
    if (Printer()->Printing()) throw Exception("Printing in progress");
    if (dlgPrint->Execute()) PrintTable();
}

void TfrmMain::PrintTable() {
    TPrinter* prn = Printer();
    prn->Title = Application->Title + "[ Table Date ]";
    prn->Canvas->Font = memoRecv->Font();
    int cw = prn->Canvas->TextWidth("W");
    int lh = prn->Canvas->TextHeight("H") + 4;
    int PW = prn->PageWidth();
    int PH = prn->PageHeight();
    prn->BeginDoc();
    try {
        int y = 100;
        prn->Canvas->TextOut(100, y, "File: " + ExtractFileName(FilePanel()->Text));
        std::string date = "Date：" + FormatDateTime("yyyy/mm/dd", std::time(nullptr));
        prn->Canvas->TextOut(PW - prn->Canvas->TextWidth(date) - 10 * cw, y, date);
        y += 2 * lh;
        for (int r = 1; r <= kTableRows; ++r) {
            // Only an empty text marks an empty row: blanks are printed.
            if (sGrid->Cells[1][r].empty()) continue;
            prn->Canvas->TextOut(100, y, "[" + sGrid->Cells[0][r].str() + "]:");
            prn->Canvas->TextOut(100 + 6 * cw, y, sGrid->Cells[1][r]);
            prn->Canvas->TextOut(100 + 16 * cw, y, sGrid->Cells[3][r]);
            prn->Canvas->TextOut(100 + 56 * cw, y, sGrid->Cells[4][r]);
            y += lh;
            if (y + 100 > PH) {
                prn->NewPage();
                y = 100;
            }
        }
        prn->EndDoc();
    } catch (...) {
        // Drop the unfinished job: no half table reaches the printer, and the
        // next print can begin.
        if (prn->Printing()) prn->Abort();
        throw;
    }
}

}  // namespace kvx5
