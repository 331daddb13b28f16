// The table print, seen through a printer that records what it is given, and
// one real page into a PDF file.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include <cerrno>

#include "os/wholefile.h"
#include "refusing_folder.h"
#include "tool_fixture.h"
#include "vcl/printers.h"

namespace {

struct Printed {
    int x, y;
    std::string text;
    bool operator==(const Printed&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Printed& p) {
    return os << "(" << p.x << ", " << p.y << ", \"" << p.text << "\")";
}

// Metrics that tell the measured texts apart: "W" is wider than any other byte.
class RecordingPrinter : public TPrinterBackend {
public:
    int pageWidth = 2000, pageHeight = 3000;
    // Where the printer layer fails: "begin", "page" (turning to page 2), "end".
    std::string failAt;
    // Runs while a page is handed over, as the operator's input may.
    std::function<void()> onNewPage;

    std::string title;
    std::vector<std::vector<Printed>> pages;  // of the last job begun
    std::vector<TPrinterFont> fonts;          // of every measure and text
    int begun = 0, ended = 0, aborted = 0;

    int PageWidth() override { return pageWidth; }
    int PageHeight() override { return pageHeight; }
    int TextWidth(const TPrinterFont& font, const std::string& text) override {
        fonts.push_back(font);
        int w = 0;
        for (char c : text) w += c == 'W' ? 11 : 7;
        return w;
    }
    int TextHeight(const TPrinterFont& font, const std::string&) override {
        fonts.push_back(font);
        return 19;
    }
    void BeginDoc(const std::string& t) override {
        if (failAt == "begin") throw EPrinter("no printer");
        ++begun;
        title = t;
        pages.assign(1, {});
    }
    void NewPage() override {
        if (failAt == "page") throw EPrinter("paper jam");
        pages.emplace_back();
        if (onNewPage) onNewPage();
    }
    void TextOut(const TPrinterFont& font, int x, int y, const std::string& text) override {
        fonts.push_back(font);
        pages.back().push_back({x, y, text});
    }
    void EndDoc() override {
        if (failAt == "end") throw EPrinter("spooler gone");
        ++ended;
    }
    void Abort() override { ++aborted; }
};

// With the recorder's metrics: cw is the width of "W", lh the height of "H" + 4.
constexpr int kCw = 11, kLh = 23, kFirstRowY = 100 + 2 * kLh;

// Today as year/month/day, worked out apart from the code under test.
std::string Today() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return Format("%04d/%02d/%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

class PrintTest : public ToolTest {
protected:
    void SetUp() override {
        ToolTest::SetUp();
        SetPrinterBackend(&printer);
        StartTool();
        frmMain->sBarDblClick(frmMain->sBar);
        ASSERT_TRUE(frmMain->btnTablePrint->Visible());
        responder.printAnswer = true;
    }
    void TearDown() override {
        if (Printer()->Printing()) Printer()->Abort();
        SetPrinterBackend(nullptr);
        ToolTest::TearDown();
    }

    void Fill(int row, const std::string& carry, const std::string& comment = "", const std::string& result = "") {
        TStringGrid* g = frmMain->sGrid;
        g->Cells[1][row] = carry;
        g->Cells[2][row] = "3";
        g->Cells[3][row] = comment;
        g->Cells[4][row] = result;
    }

    // Presses the button; returns the date the job should show.
    std::string Print() {
        std::string before = Today();
        frmMain->btnTablePrint->Click();
        std::string after = Today();
        // A print across midnight may show either day.
        bool first = !printer.pages.empty() && printer.pages[0].size() > 1 &&
                     printer.pages[0][1].text == "Date：" + before;
        return first ? before : after;
    }

    // The four texts of a printed row with the row's label at line y.
    static std::vector<Printed> Row(int y, const std::string& label, const std::string& carry,
                                    const std::string& comment, const std::string& result) {
        return {{100, y, "[" + label + "]:"},
                {100 + 6 * kCw, y, carry},
                {100 + 16 * kCw, y, comment},
                {100 + 56 * kCw, y, result}};
    }

    static std::vector<Printed> Heading(const std::string& file, const std::string& date) {
        std::string d = "Date：" + date;
        return {{100, 100, "File: " + file}, {2000 - static_cast<int>(d.size()) * 7 - 10 * kCw, 100, d}};
    }

    static std::vector<Printed> Join(std::vector<Printed> a, const std::vector<Printed>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    RecordingPrinter printer;
};

TEST_F(PrintTest, WithoutFilledRowsOnePageHoldsTheHeadingOnly) {
    // Every text but Carry filled: the row is still empty.
    frmMain->sGrid->Cells[2][1] = "3";
    frmMain->sGrid->Cells[3][1] = "no carry";
    frmMain->sGrid->Cells[4][1] = "OK";
    std::string date = Print();

    EXPECT_EQ(responder.Count("print"), 1);
    EXPECT_EQ(printer.title, "MORKEL K-VX5 Tool[ Table Date ]");
    ASSERT_EQ(printer.pages.size(), 1u);
    EXPECT_EQ(printer.pages[0], Heading("", date));
    EXPECT_EQ(printer.begun, 1);
    EXPECT_EQ(printer.ended, 1);
    EXPECT_EQ(printer.aborted, 0);
    EXPECT_EQ(responder.Count("exception"), 0);
    EXPECT_FALSE(Printer()->Printing());
}

TEST_F(PrintTest, HeadingDateIsTodayAfterAFullWidthColon) {
    std::string date = Print();
    ASSERT_EQ(printer.pages.size(), 1u);
    ASSERT_EQ(printer.pages[0].size(), 2u);
    const std::string& text = printer.pages[0][1].text;
    EXPECT_EQ(text, std::string("Date\x81\x46") + date);
    ASSERT_EQ(date.size(), 10u);
    EXPECT_EQ(date[4], '/');
    EXPECT_EQ(date[7], '/');
    // Its right end stands 10 cw inside the printable page.
    EXPECT_EQ(printer.pages[0][1].x + static_cast<int>(text.size()) * 7, 2000 - 10 * kCw);
}

TEST_F(PrintTest, PrintsInThePaneFontAtItsPointSize) {
    Print();
    ASSERT_FALSE(printer.fonts.empty());
    for (const TPrinterFont& f : printer.fonts) {
        EXPECT_EQ(f.Name, "ＭＳ ゴシック");
        EXPECT_EQ(f.Size, 11) << "15 pixels of a 96-dot screen";
        EXPECT_EQ(f.Style, 0);
    }
    TFont big;
    big.Height = -16;
    EXPECT_EQ(FontPointSize(big), 12);
    big.Height = -13;
    EXPECT_EQ(FontPointSize(big), 10);
}

TEST_F(PrintTest, FileHeadingShowsWhatFollowsTheLastSlash) {
    struct Case {
        std::string panel, shown;
    } cases[] = {
        {"", ""},
        {"/home/op/tables/TV.txt", "TV.txt"},
        {"TV.txt", "TV.txt"},
        {"/home/op/tables/", ""},
        {"NG ... /opt/kvx5/KVX5.ini", "KVX5.ini"},
        // 表 ends in the byte of "\": only "/" splits.
        {"/home/op/表示.txt", "表示.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panel);
        frmMain->FilePanel()->Text = c.panel;
        std::string date = Print();
        ASSERT_EQ(printer.pages.size(), 1u);
        EXPECT_EQ(printer.pages[0], Heading(c.shown, date));
        EXPECT_EQ(frmMain->FilePanel()->Text(), c.panel) << "the panel keeps the full path";
    }
}

TEST_F(PrintTest, FilledRowsStandAtTheirColumnsOneLineApart) {
    std::string longComment(60, 'c');
    Fill(2, "380", "TV power", "OK");
    Fill(3, "", "skipped: no carry", "NG");
    Fill(5, "1234567890", longComment, " NG ");
    Fill(7, "   ");  // blanks count as text
    Fill(70, "455", "リモコン 電源", "ＯＫ");
    std::string date = Print();

    ASSERT_EQ(printer.pages.size(), 1u);
    std::vector<Printed> want = Heading("", date);
    want = Join(want, Row(kFirstRowY, "002", "380", "TV power", "OK"));
    // Texts are neither trimmed nor clipped; a long comment runs on under the result.
    want = Join(want, Row(kFirstRowY + kLh, "005", "1234567890", longComment, " NG "));
    want = Join(want, Row(kFirstRowY + 2 * kLh, "007", "   ", "", ""));
    want = Join(want, Row(kFirstRowY + 3 * kLh, "070", "455", "リモコン 電源", "ＯＫ"));
    EXPECT_EQ(printer.pages[0], want);
    // The print changes nothing in the tool.
    EXPECT_EQ(frmMain->sGrid->Cells[3][3].str(), "skipped: no carry");
    EXPECT_EQ(frmMain->sGrid->Cells[1][7].str(), "   ");
}

// Rows on each page, and that each page after the first begins at y = 100
// with rows, the labels running on in order.
TEST_F(PrintTest, PageTurnsWhenTheNextRowWouldStartWithin100DotsOfTheBottom) {
    // The fourth row on page 1 ends at 146 + 4 lh = 238, and 238 + 100 = 338:
    // a page of 315 dots turns after it, and after six rows on later pages.
    struct Case {
        int pageHeight, filled;
        std::vector<size_t> rowsPerPage;
    } cases[] = {
        {315, 3, {3}},
        {315, 4, {4, 0}},  // the last row turned the page: an empty page ends the job
        {315, 5, {4, 1}},
        {315, 10, {4, 6, 0}},
        {315, 11, {4, 6, 1}},
        {314, 4, {3, 1}},
        {3000, 70, {70}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("page height " + std::to_string(c.pageHeight) + ", rows " + std::to_string(c.filled));
        frmMain->ClearTable();
        // Filled rows with gaps between them.
        for (int k = 0; k < c.filled; ++k) Fill(c.filled == 70 ? k + 1 : 2 * k + 1, std::to_string(k));
        printer.pageHeight = c.pageHeight;
        std::string date = Print();

        ASSERT_EQ(printer.pages.size(), c.rowsPerPage.size());
        int k = 0;
        for (size_t p = 0; p < printer.pages.size(); ++p) {
            SCOPED_TRACE("page " + std::to_string(p + 1));
            std::vector<Printed> want = p == 0 ? Heading("", date) : std::vector<Printed>{};
            int y = p == 0 ? kFirstRowY : 100;
            for (size_t j = 0; j < c.rowsPerPage[p]; ++j, ++k, y += kLh) {
                int row = c.filled == 70 ? k + 1 : 2 * k + 1;
                want = Join(want, Row(y, Format("%03d", row), std::to_string(k), "", ""));
            }
            EXPECT_EQ(printer.pages[p], want);
        }
        EXPECT_EQ(k, c.filled);
    }
}

TEST_F(PrintTest, CancelInThePrintDialogPrintsNothing) {
    Fill(1, "380", "TV", "OK");
    responder.printAnswer = false;
    frmMain->btnTablePrint->Click();
    EXPECT_EQ(responder.Count("print"), 1);
    EXPECT_EQ(printer.begun, 0);
    EXPECT_TRUE(printer.fonts.empty()) << "nothing measured either";
    EXPECT_EQ(responder.Count("exception"), 0);
}

// A failing printer ends the command through the exception display; a job
// already begun is dropped, so no half table stays queued and the next print
// runs.
TEST_F(PrintTest, PrinterFailureEndsTheCommandAndTheNextPrintRuns) {
    struct Case {
        std::string failAt, message;
        int aborted;
    } cases[] = {
        {"begin", "no printer", 0},
        {"page", "paper jam", 1},
        {"end", "spooler gone", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failAt);
        printer = RecordingPrinter{};
        printer.pageHeight = 315;
        responder.log.clear();
        for (int r = 1; r <= 6; ++r) Fill(r, "380");
        printer.failAt = c.failAt;
        frmMain->btnTablePrint->Click();

        ASSERT_EQ(responder.Count("exception"), 1);
        EXPECT_EQ(responder.Last("exception")->text, c.message);
        EXPECT_EQ(responder.Last("exception")->caption, "MORKEL K-VX5 Tool");
        EXPECT_EQ(printer.ended, 0);
        EXPECT_EQ(printer.aborted, c.aborted);
        EXPECT_FALSE(Printer()->Printing());

        printer.failAt.clear();
        frmMain->btnTablePrint->Click();
        EXPECT_EQ(responder.Count("exception"), 1) << "the next print starts";
        EXPECT_EQ(printer.ended, 1);
        EXPECT_EQ(printer.pages.size(), 2u);
    }
}

// The operator's input runs while a page is handed over; a second print then
// is refused and leaves the running one whole.
TEST_F(PrintTest, SecondPrintDuringAPageTurnIsRefused) {
    for (int r = 1; r <= 6; ++r) Fill(r, "380");
    printer.pageHeight = 315;
    int nested = 0;
    printer.onNewPage = [&] {
        if (nested++ == 0) frmMain->btnTablePrint->Click();
    };
    std::string date = Print();

    ASSERT_EQ(responder.Count("exception"), 1);
    EXPECT_EQ(responder.Last("exception")->text, "Printing in progress");
    EXPECT_EQ(printer.begun, 1);
    EXPECT_EQ(printer.ended, 1);
    EXPECT_EQ(printer.aborted, 0);
    ASSERT_EQ(printer.pages.size(), 2u);
    EXPECT_EQ(printer.pages[0].size(), 2u + 4 * 4);
    EXPECT_EQ(printer.pages[1].size(), 2u * 4);
    EXPECT_EQ(printer.title, "MORKEL K-VX5 Tool[ Table Date ]");
}

// One real page through the Qt printer into a PDF file, kept in
// KVX5_SCREENSHOT_DIR when that names a folder.
TEST_F(PrintTest, RealPrinterWritesThePageIntoAPdf) {
    SetPrinterBackend(nullptr);
    const char* shots = std::getenv("KVX5_SCREENSHOT_DIR");
    std::string pdf = shots ? std::string(shots) + "/table-print.pdf" : dir / "table-print.pdf";
    std::remove(pdf.c_str());
    PrintToPdfFile(pdf);

    // The pane's font is fixed pitch at 11 points: 183 dots a full-width
    // character at the PDF printer's 1200 dots per inch.
    TPrinter* prn = Printer();
    prn->Canvas->Font = frmMain->memoRecv->Font();
    int cw = prn->Canvas->TextWidth("W");
    EXPECT_NEAR(prn->Canvas->TextWidth("あ"), 183, 1);
    EXPECT_NEAR(2 * cw, 183, 2);
    EXPECT_GT(prn->PageWidth(), 100 + 56 * cw);
    EXPECT_GT(prn->PageHeight(), prn->PageWidth());

    frmMain->FilePanel()->Text = "/home/op/tables/TV.txt";
    Fill(1, "380", "テレビ 電源", "OK");
    Fill(2, "380", "テレビ 音量＋", "OK");
    Fill(4, "   ", "blank carry, still printed", "");
    Fill(5, "455", std::string(50, 'x') + " runs on under the result", "NG");
    frmMain->btnTablePrint->Click();
    PrintToPdfFile("");

    EXPECT_EQ(responder.Count("exception"), 0);
    std::string bytes = ReadFileBytes(pdf);
    ASSERT_GT(bytes.size(), 1000u);
    EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
    size_t pages = 0;
    for (size_t at = bytes.find("/Type /Page"); at != std::string::npos; at = bytes.find("/Type /Page", at + 1))
        if (bytes.compare(at, 12, "/Type /Pages") != 0) ++pages;
    EXPECT_EQ(pages, 1u);
}

// A PDF file in a folder that is not there: the job fails with the file's
// name and the reason, and the printer is free again.
TEST_F(PrintTest, RealPrinterThatCannotStartReportsIt) {
    SetPrinterBackend(nullptr);
    std::string pdf = dir / "missing/table-print.pdf";
    PrintToPdfFile(pdf);
    Fill(1, "380", "TV", "OK");
    frmMain->btnTablePrint->Click();
    PrintToPdfFile("");

    ASSERT_EQ(responder.Count("exception"), 1);
    EXPECT_EQ(responder.Last("exception")->text, "Cannot write the print file " + pdf + "\n" + os::SystemReason(ENOENT));
    EXPECT_FALSE(Printer()->Printing());
    EXPECT_FALSE(std::filesystem::exists(pdf));
}

// A PDF file onto a disk with no room: the operator is told the file and the
// system's reason, and the file there before is left as it was. The same
// folder with room takes the whole document in its place.
TEST_F(PrintTest, RealPrinterTellsAPdfTheDiskCannotTake) {
    SetPrinterBackend(nullptr);
    Fill(1, "380", "TV", "OK");
    for (Refusal how : {Refusal::None, Refusal::FullDisk}) {
        SCOPED_TRACE(RefusalName(how));
        RefusingFolder place(how);
        if (!place.SkipReason().empty()) GTEST_SKIP() << place.SkipReason();
        place.Put("print.pdf", "old");
        const std::string pdf = place / "print.pdf";
        std::string why = place.Arm();
        if (!why.empty()) GTEST_SKIP() << why;
        PrintToPdfFile(pdf);
        const int before = responder.Count("exception");
        frmMain->btnTablePrint->Click();
        PrintToPdfFile("");
        place.Disarm();

        EXPECT_FALSE(Printer()->Printing());
        std::string bytes = ReadFileBytes(pdf);
        if (how == Refusal::None) {
            EXPECT_EQ(responder.Count("exception"), before);
            EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
            EXPECT_NE(bytes.find("%%EOF"), std::string::npos);
            continue;
        }
        ASSERT_EQ(responder.Count("exception"), before + 1) << "the failed print was shown as done";
        EXPECT_EQ(responder.Last("exception")->text,
                  "Cannot write the print file " + pdf + "\n" + os::SystemReason(place.Mounted() ? ENOSPC : EFBIG));
        EXPECT_EQ(bytes, "old");
    }
}

}  // namespace
