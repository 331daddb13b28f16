// The layout file: the bytes SaveLayout writes, and what LoadLayout takes
// from a file, its header question and its silent failures.
#include <string>
#include <vector>

#include "tool_fixture.h"

namespace {

// Fifteen lines of 13 characters plus CRLF: the label, one comma after it, then one comma closing
// each of the eight key cells, which makes nine. Tests splice filled rows into this text.
const std::string kEmptyRows = [] {
    std::string s;
    for (int r = 1; r <= 15; ++r) s += Format("[%02d],,,,,,,,,\r\n", r);
    return s;
}();

// Keys live in columns 1 to 8 of rows 1 to 15 of the grid; row 0 and column 0 lie outside what
// these helpers fill or compare.
class LayoutFileTest : public ToolTest {
protected:
    void SetUp() override {
        ToolTest::SetUp();
        StartTool();
        lay = frmLayout->sGrid;
    }

    std::string Path(const std::string& name) const { return dir / name; }
    // Shows the path of the last layout read; a load that reads nothing blanks it.
    TStatusPanel* PathPanel() const { return frmLayout->sBar->Panels(1); }

    // The "x" marks make a cell that a load fails to clear show up in the comparison.
    void FillAllKeys() {
        for (int r = 1; r <= 15; ++r)
            for (int c = 1; c <= 8; ++c) lay->Cells[c][r] = "x";
    }
    // Row r's eight key cells.
    std::vector<std::string> Keys(int r) const {
        std::vector<std::string> k;
        for (int c = 1; c <= 8; ++c) k.push_back(lay->Cells[c][r]);
        return k;
    }
    // Checks from row first down to row 15, so a caller passes the number of expected rows plus
    // one.
    void ExpectEmptyFrom(int first) {
        for (int r = first; r <= 15; ++r) EXPECT_EQ(Keys(r), std::vector<std::string>(8)) << "row " << r;
    }
    // Loads a file holding these bytes over a full grid.
    void LoadBytes(const std::string& bytes) {
        // LoadLayout may ask its question while it runs, so an answer has to be queued before this
        // helper is called.
        WriteFileBytes(Path("l.VX5"), bytes);
        FillAllKeys();
        frmLayout->LoadLayout(Path("l.VX5"));
    }

    TStringGrid* lay = nullptr;
};

using Keys8 = std::vector<std::string>;

TEST_F(LayoutFileTest, SavingAnEmptyLayoutWritesTheHeaderAndFifteenRows) {
    // The path has a folder, yet the header line carries the file name alone.
    frmLayout->SaveLayout(Path("REMO1.VX5"));
    EXPECT_EQ(ReadFileBytes(Path("REMO1.VX5")), "K-VX5 Layout File : REMO1.VX5\r\n" + kEmptyRows);
}

TEST_F(LayoutFileTest, SavedCellsAreTrimmedAndTheGridKeepsThem) {
    lay->Cells[2][1] = "  012(F03:W01) ";
    // Trimming takes the tab and the control byte 0x01 as well as blanks.
    lay->Cells[8][15] = "\t070(F01:W09)\x01";
    lay->Cells[4][7] = "any text, held";
    PathPanel()->Text = "/last/read.VX5";
    frmLayout->SaveLayout(Path("a.VX5"));

    // Each replace swaps the 13 characters of an empty row and leaves its CRLF. Column 2 of row 1
    // comes after two commas: one closes the label, one the empty first key. The comma inside the
    // row 7 text is written as it is.
    std::string want = "K-VX5 Layout File : a.VX5\r\n" + kEmptyRows;
    want.replace(want.find("[01],,,,,,,,,"), 13, "[01],,012(F03:W01),,,,,,,");
    want.replace(want.find("[07],,,,,,,,,"), 13, "[07],,,,any text, held,,,,,");
    want.replace(want.find("[15],,,,,,,,,"), 13, "[15],,,,,,,,070(F01:W09),");
    EXPECT_EQ(ReadFileBytes(Path("a.VX5")), want);
    EXPECT_EQ(lay->Cells[2][1].str(), "  012(F03:W01) ");
    EXPECT_EQ(PathPanel()->Text(), "/last/read.VX5") << "saving leaves the path of the last read";
}

TEST_F(LayoutFileTest, SaveToAPathThatCannotBeWrittenIsPassedOver) {
    // A folder of that name makes the open fail, next to an empty path and a path whose parent
    // does not exist.
    std::filesystem::create_directory(Path("folder.VX5"));
    for (const std::string& path : {std::string(), Path("folder.VX5"), Path("no/such/dir.VX5")}) {
        SCOPED_TRACE(path);
        frmLayout->SaveLayout(path);
    }
    EXPECT_TRUE(std::filesystem::is_directory(Path("folder.VX5")));
    // Saving does not create the missing parent folder.
    EXPECT_FALSE(std::filesystem::exists(Path("no")));
    EXPECT_TRUE(responder.log.empty());
}

TEST_F(LayoutFileTest, SaveThenLoadGivesTheLayoutBack) {
    // Column and row are part of each text, so a shifted or swapped cell cannot match: row 15,
    // column 8 gives 120 % 71 = 49, "049(F08:W15)". No text has outer blanks or commas, which
    // would not survive the round trip.
    for (int r = 1; r <= 15; ++r)
        for (int c = 1; c <= 8; ++c) lay->Cells[c][r] = Format("%03d(F%02d:W%02d)", r * c % 71, c, r);
    frmLayout->SaveLayout(Path("b.VX5"));
    // Copied before InitGrid, so the comparison does not lean on what the grid still holds.
    std::vector<Keys8> before;
    for (int r = 1; r <= 15; ++r) before.push_back(Keys(r));
    frmLayout->InitGrid(15);
    frmLayout->LoadLayout(Path("b.VX5"));
    for (int r = 1; r <= 15; ++r) EXPECT_EQ(Keys(r), before[static_cast<size_t>(r - 1)]) << "row " << r;
    EXPECT_EQ(PathPanel()->Text(), Path("b.VX5"));
}

TEST_F(LayoutFileTest, LoadTakesTheRowLinesInOrder) {
    const std::string header = "K-VX5 Layout File : l.VX5\r\n";
    struct Case {
        const char* name;
        std::string rows;
        std::vector<Keys8> want;  // rows 1.. in order; the rest empty
    };
    // A key counts only once its comma is met: "[01],1,2,3" gives keys 1 and 2, and the 3 is
    // dropped. A line that begins with "[" uses up a grid row even without any field, so after
    // "[01" the x lands in row 2.
    const Case cases[] = {
        {"three row lines",
         "[01],,012(F03:W01),,,,,,,\r\n[02],001(F01:W01),,,,,,,,\r\n[03],,,,,,,,003(F03:W02),\r\n",
         {{"", "012(F03:W01)", "", "", "", "", "", ""},
          {"001(F01:W01)", "", "", "", "", "", "", ""},
          {"", "", "", "", "", "", "", "003(F03:W02)"}}},
        {"the bracket numbers are not used", "[05],a,,,,,,,,\r\n[09],b,,,,,,,,\r\n",
         {{"a", "", "", "", "", "", "", ""}, {"b", "", "", "", "", "", "", ""}}},
        {"a line not beginning with [ ends the reading", "[01],a,,,,,,,,\r\n\r\n[03],c,,,,,,,,\r\n",
         {{"a", "", "", "", "", "", "", ""}}},
        {"ten fields fill eight keys", "[01],1,2,3,4,5,6,7,8,9,10,\r\n", {{"1", "2", "3", "4", "5", "6", "7", "8"}}},
        {"a last field without its comma is not read", "[01],1,2,3\r\n[02],,,,,,,,last\n",
         {{"1", "2", "", "", "", "", "", ""}, {"", "", "", "", "", "", "", ""}}},
        {"fields are taken untrimmed", "[01], 012(F03:W01) ,\t,,,,,,,\r\n",
         {{" 012(F03:W01) ", "\t", "", "", "", "", "", ""}}},
        {"a short line", "[01\r\n[02],x,\n", {{"", "", "", "", "", "", "", ""}, {"x", "", "", "", "", "", "", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadBytes(header + c.rows);
        for (size_t i = 0; i < c.want.size(); ++i) EXPECT_EQ(Keys(static_cast<int>(i) + 1), c.want[i]) << "row " << i + 1;
        // With three expected rows this checks rows 4 to 15, where the "x" filling must be gone.
        ExpectEmptyFrom(static_cast<int>(c.want.size()) + 1);
        EXPECT_EQ(PathPanel()->Text(), Path("l.VX5"));
    }
    EXPECT_TRUE(responder.log.empty());
}

TEST_F(LayoutFileTest, LinesAfterTheFifteenthAreNotRead) {
    std::string rows;
    // Two lines more than the grid has key rows; RowCount of 16 is the fifteen rows plus row 0.
    for (int r = 1; r <= 17; ++r) rows += Format("[%02d],%d,,,,,,,,\r\n", r, r);
    LoadBytes("K-VX5 Layout File : l.VX5\r\n" + rows);
    for (int r = 1; r <= 15; ++r) EXPECT_EQ(lay->Cells[1][r].str(), std::to_string(r));
    EXPECT_EQ(lay->RowCount, 16);
}

TEST_F(LayoutFileTest, LoadMovesNoCursorAndLeavesTheEdits) {
    // Cursor, edit field and panel 0 get values of their own first, so a load that reset them
    // would be noticed.
    lay->SetRow(4);
    lay->SetCol(6);
    frmLayout->edtFct->Text = "07";
    frmLayout->sBar->Panels(0)->Text = "4:12";
    LoadBytes("K-VX5 Layout File : l.VX5\r\n[01],012(F03:W01),\r\n");
    EXPECT_EQ(lay->Row(), 4);
    EXPECT_EQ(lay->Col(), 6);
    EXPECT_EQ(frmLayout->edtFct->Text(), "07");
    EXPECT_EQ(frmLayout->sBar->Panels(0)->Text(), "4:12");
}

TEST_F(LayoutFileTest, AFileWithoutTheHeaderBringsTheQuestion) {
    const std::string question = "K-VX5のレイアウトファイルでは有りません。\n強制的に開きますか？";
    struct Case {
        const char* name;
        std::string bytes;
        int answer;  // 0: no question expected
        bool read;
        std::string row1;  // key 1 of row 1 after a read
    };
    // The first line is used up as the header even when it is not one: after OK, "[01],a" is gone
    // and "[02],b" fills row 1. In the 300-character case a leftover tail would begin with "x",
    // end the reading and leave row 1 empty.
    const Case cases[] = {
        {"another file name in the header", "K-VX5 Layout File : OTHER.VX5\r\n[01],a,\r\n", 0, true, "a"},
        {"no name, text around", "saved K-VX5 Layout File\r\n[01],a,\r\n", 0, true, "a"},
        {"a long header line is used up whole", "K-VX5 Layout File : " + std::string(300, 'x') + "\r\n[01],a,\r\n", 0,
         true, "a"},
        {"a row line first, OK: it is lost", "[01],a,\r\n[02],b,\r\n", IDOK, true, "b"},
        {"a row line first, Cancel", "[01],a,\r\n[02],b,\r\n", IDCANCEL, false, ""},
        {"an empty file, OK", "", IDOK, true, ""},
        {"an empty file, Cancel", "", IDCANCEL, false, ""},
        {"the case counts", "k-vx5 layout file : l.VX5\r\n[01],a,\r\n", IDCANCEL, false, ""},
        {"a table file", "K-VX6 Table File\r\n[001],380,\r\n", IDCANCEL, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        responder.log.clear();
        if (c.answer) responder.answers = {c.answer};
        // An earlier path stands in the panel, so the check below can tell a blanked panel from an
        // untouched one.
        PathPanel()->Text = "/earlier.VX5";
        LoadBytes(c.bytes);
        if (c.answer) {
            // Asserted, because the lines below dereference the last box.
            ASSERT_EQ(responder.Count("box"), 1);
            EXPECT_EQ(responder.Last("box")->text, question);
            EXPECT_EQ(responder.Last("box")->caption, "警告");
            EXPECT_EQ(responder.Last("box")->flags, MB_OKCANCEL);
        } else {
            EXPECT_EQ(responder.Count("box"), 0);
        }
        EXPECT_EQ(lay->Cells[1][1].str(), c.row1);
        // After Cancel the whole grid must be empty although it was full before: the old layout is
        // lost whichever answer is given.
        ExpectEmptyFrom(c.row1.empty() ? 1 : 2);
        EXPECT_EQ(PathPanel()->Text(), c.read ? Path("l.VX5") : "");
    }
}

TEST_F(LayoutFileTest, AMissingFileLeavesAnEmptyLayoutSilently) {
    std::filesystem::create_directory(Path("folder.VX5"));
    // None of these can be read as a file, and no question comes up; an empty file that does exist
    // brings the question.
    for (const std::string& path : {Path("missing.VX5"), std::string(), Path("folder.VX5")}) {
        SCOPED_TRACE(path);
        FillAllKeys();
        PathPanel()->Text = "/earlier.VX5";
        frmLayout->LoadLayout(path);
        ExpectEmptyFrom(1);
        EXPECT_EQ(PathPanel()->Text(), "");
    }
    EXPECT_TRUE(responder.log.empty());
}

}  // namespace
