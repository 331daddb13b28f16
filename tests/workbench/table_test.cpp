// The main window's code table: row and cell mode, the Enter key, the pop-up
// menu's row operations, New, the next empty row and the double-click into
// the remote layout, driven through the real grid and handlers.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "qt_driver.h"
#include "tool_fixture.h"

namespace {

// Entry k (1..70) as it stands in a row: four texts and a record marked in
// its first and last fields, so that a partial copy shows.
WaveInfo Record(int k) {
    // ExpectRows builds this record afresh and compares it with memcmp, so equal k must give equal
    // bytes. The fields not set below keep the initial state of a new WaveInfo.
    WaveInfo w;
    w.Carry = 1000 + k;
    w.DataBits = k;
    w.RepeatBit = k % 3;
    w.High[0] = k;
    w.Width[15] = k * 2;
    // The first symbol is cut to one hex digit, while the last takes k whole, which fits a byte
    // because k ends at 70. Record(55) has Pcode[0] = 7 and Pcode[4095] = 55.
    w.Pcode[0] = static_cast<std::uint8_t>(k % 16);
    w.Pcode[4095] = static_cast<std::uint8_t>(k);
    return w;
}

// In column order: Texts(5) is C5, F5, M5, R5 for Carry, Frames, Comments and Result. Index 0
// belongs to grid column 1, hence the c - 1 where the texts are used.
std::vector<std::string> Texts(int k) {
    return {"C" + std::to_string(k), "F" + std::to_string(k), "M" + std::to_string(k), "R" + std::to_string(k)};
}

// An entry lives in two places: the texts in columns 1 to 4 of grid row r, and the record in
// WaveTable[r - 1]. The helpers fill and check both together, so a row operation that moves one
// without the other fails.
class TableTest : public ToolTest {
protected:
    void SetUp() override {
        ToolTest::SetUp();
        // Empties the records before the tool starts, so that no test depends on what another one
        // filled in.
        for (WaveInfo& w : WaveTable) w = WaveInfo{};
        StartTool();
        // Borrowed from the main form, so it can be used only after StartTool has run.
        grid = frmMain->sGrid;
    }

    // Row k gets entry k, so a later expected list reads directly as "which old row is here now".
    void FillAll() {
        for (int k = 1; k <= kTableRows; ++k) Fill(k, k);
    }
    // Writes cells and record directly, without the tool's handlers. Row and entry are separate so
    // that a row can take foreign contents, as Fill(12, 55) does to tell new contents from old.
    void Fill(int row, int k) {
        auto t = Texts(k);
        for (int c = 1; c <= 4; ++c) grid->Cells[c][row] = t[static_cast<size_t>(c - 1)];
        WaveTable[row - 1] = Record(k);
    }

    // Which entry each row holds (0: empty), checking that texts and record agree.
    void ExpectRows(const std::vector<int>& expected) {
        static const WaveInfo empty{};
        for (int r = 1; r <= kTableRows; ++r) {
            SCOPED_TRACE("row " + std::to_string(r));
            int k = expected[static_cast<size_t>(r - 1)];
            // Entry 0 stands for an empty row: four empty texts here and an untouched WaveInfo
            // below.
            std::vector<std::string> want = k ? Texts(k) : std::vector<std::string>(4);
            for (int c = 1; c <= 4; ++c) EXPECT_EQ(grid->Cells[c][r].str(), want[static_cast<size_t>(c - 1)]);
            WaveInfo w = k ? Record(k) : empty;
            // Compares the whole record, so a copy that stops before Width[15] or Pcode[4095] is
            // noticed although the front fields agree.
            EXPECT_EQ(std::memcmp(&WaveTable[r - 1], &w, sizeof w), 0) << "record of entry " << k;
        }
    }

    // Opens the pop-up menu by a right click and chooses an item.
    void Choose(TMenuItem* item) {
        // The handler has to be in place before the click, because the menu is answered while
        // RightClick runs. It is removed afterwards so that a later menu does not choose the same
        // item again. The row acted on is the grid's current one, not the one under the point.
        responder.onPopup = [item](TPopupMenu&) { return item; };
        grid->RightClick(300, 300);
        responder.onPopup = nullptr;
    }

    // The pop-up's Paste state as the operator sees it when the menu opens.
    bool PasteEnabledAtPopup() {
        bool enabled = false;
        responder.onPopup = [&](TPopupMenu&) {
            // Read inside the callback, when the menu's opening event has already set the state.
            // Returning nullptr closes the menu without choosing, so asking changes no row.
            enabled = frmMain->ppPaste->Enabled();
            return nullptr;
        };
        grid->RightClick(10, 10);
        responder.onPopup = nullptr;
        return enabled;
    }

    void ExpectLabels() {
        EXPECT_EQ(grid->Cells[0][0].str(), "LNo.");
        // ASSERT stops at the first wrong label instead of reporting up to seventy. Row 7 must
        // read "007".
        for (int r = 1; r <= kTableRows; ++r) ASSERT_EQ(grid->Cells[0][r].str(), Format("%03d", r));
    }

    // The mode shows in two places that have to agree: Tag is 0 in row mode and 1 in cell mode,
    // and goRowSelect is set in row mode alone.
    void ExpectRowMode(bool rowMode) {
        EXPECT_EQ(grid->Tag, rowMode ? 0 : 1);
        EXPECT_EQ((grid->Options() & goRowSelect) != 0, rowMode);
        EXPECT_TRUE(grid->Options() & goEditing) << "editing stays on in both modes";
    }

    TStringGrid* grid = nullptr;
};

TEST_F(TableTest, GridIsSetUpWithTitlesWidthsAndLabelsInRowModeOnRowOne) {
    EXPECT_EQ(grid->ColCount, 5);
    // The title row 0 and the 70 table rows; likewise the 5 columns are the label column 0 and
    // four text columns.
    EXPECT_EQ(grid->RowCount, 71);
    EXPECT_EQ(grid->DefaultRowHeight, 18);
    const char* titles[] = {"LNo.", "Carry", "Frames", "Comments", "Result"};
    for (int c = 0; c < 5; ++c) EXPECT_EQ(grid->Cells[c][0].str(), titles[c]);
    EXPECT_EQ(grid->ColWidths(0), 32);
    EXPECT_EQ(grid->ColWidths(1), 64);
    EXPECT_EQ(grid->ColWidths(2), 48);
    ExpectLabels();
    EXPECT_EQ(grid->Row(), 1);
    EXPECT_EQ(grid->Col(), 1);
    ExpectRowMode(true);
    // Tag holds the number of the copied row; 0 means that nothing has been copied yet.
    EXPECT_EQ(frmMain->ppCopy->Tag, 0);
}

// Each case starts from a full table with entry r in row r, runs its steps through the pop-up menu
// and compares all rows, the labels, the cursor and the number of questions.
TEST_F(TableTest, RowOperations) {
    struct Step {
        enum { Copy, Paste, Delete, Insert } op;
        int row;
        int answer = IDYES;  // for Delete
    };
    // Builds the expected list: f gets a row number and returns the entry that row must hold
    // afterwards, with 0 for an empty row.
    auto shifted = [](std::function<int(int)> f) {
        std::vector<int> v(kTableRows);
        for (int r = 1; r <= kTableRows; ++r) v[static_cast<size_t>(r - 1)] = f(r);
        return v;
    };
    auto same = [](int r) { return r; };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<int> rows;
        int deleteQuestions;
    };
    // First case traced: deleting row 2 moves every later entry up by one, so row 5 now holds
    // entry 6 and row 70 is empty; the paste then puts entry 6 into row 10. In the second,
    // inserting at row 1 moves entries down, so copied row 3 holds entry 2, and entry 70 drops off
    // the end.
    const Case cases[] = {
        {"copy 5, delete 2, paste 10 takes what row 5 holds now",
         {{Step::Copy, 5}, {Step::Delete, 2}, {Step::Paste, 10}},
         shifted([](int r) { return r == 10 ? 6 : r == 70 ? 0 : r < 2 ? r : r + 1; }), 1},
        {"copy 3, insert 1, paste 10", {{Step::Copy, 3}, {Step::Insert, 1}, {Step::Paste, 10}},
         shifted([](int r) { return r == 10 ? 2 : r - 1; }), 0},
        {"copy 4, paste 40 copies texts and record", {{Step::Copy, 4}, {Step::Paste, 40}},
         shifted([](int r) { return r == 40 ? 4 : r; }), 0},
        {"paste onto the copied row changes nothing", {{Step::Copy, 7}, {Step::Paste, 7}}, shifted(same), 0},
        {"paste with nothing copied does nothing", {{Step::Paste, 9}}, shifted(same), 0},
        {"delete row 1", {{Step::Delete, 1}}, shifted([](int r) { return r == 70 ? 0 : r + 1; }), 1},
        {"delete row 70 only empties it", {{Step::Delete, 70}}, shifted([](int r) { return r == 70 ? 0 : r; }), 1},
        {"delete answered No", {{Step::Delete, 3, IDNO}}, shifted(same), 1},
        {"delete row 70 answered No", {{Step::Delete, 70, IDNO}}, shifted(same), 1},
        {"insert on row 1", {{Step::Insert, 1}}, shifted([](int r) { return r - 1; }), 0},
        {"insert on row 70 only empties it", {{Step::Insert, 70}}, shifted([](int r) { return r == 70 ? 0 : r; }), 0},
        {"insert on row 30", {{Step::Insert, 30}}, shifted([](int r) { return r < 30 ? r : r == 30 ? 0 : r - 1; }), 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        FillAll();
        // The copy memory outlasts a case just as the table does. Without this reset, "paste with
        // nothing copied" would paste the row that an earlier case copied.
        frmMain->ppCopy->Tag = 0;
        responder.log.clear();
        // A layout cell that names table row 5. Its text has to survive every operation, even
        // those that move entry 5 elsewhere.
        frmLayout->sGrid->Cells[1][1] = "005(F03:W01)";
        int lastRow = 1;
        for (const Step& s : k.steps) {
            grid->SetRow(s.row);
            grid->SetCol(s.op == Step::Paste ? 3 : 1);  // either mode works
            lastRow = s.row;
            switch (s.op) {
                case Step::Copy: Choose(frmMain->ppCopy); break;
                case Step::Paste: Choose(frmMain->ppPaste); break;
                case Step::Delete:
                    // The answer is queued first because the question comes up inside Choose.
                    responder.answers.push_back(s.answer);
                    Choose(frmMain->ppDelete);
                    break;
                case Step::Insert: Choose(frmMain->ppInsert); break;
            }
        }
        ExpectRows(k.rows);
        ExpectLabels();
        EXPECT_EQ(grid->Row(), lastRow) << "the cursor keeps its row number";
        EXPECT_EQ(frmLayout->sGrid->Cells[1][1].str(), "005(F03:W01)") << "layout cells keep their numbers";
        // ASSERT, because the lines below follow the pointer to the last box, which needs a box to
        // have been logged.
        ASSERT_EQ(responder.Count("box"), k.deleteQuestions);
        if (k.deleteQuestions) {
            const ModalRecord* q = responder.Last("box");
            EXPECT_EQ(q->caption, "削除確認");
            EXPECT_EQ(q->text, "現在の行を削除して前詰めにします。\nよろしいですか？");
            EXPECT_EQ(q->flags, MB_YESNO | MB_ICONQUESTION);
        }
    }
}

TEST_F(TableTest, CopyRemembersTheRowNumberOnlyAndPasteKeepsMemoryAndCursor) {
    FillAll();
    grid->SetRow(12);
    Choose(frmMain->ppCopy);
    EXPECT_EQ(frmMain->ppCopy->Tag, 12);
    Fill(12, 55);  // changed after the copy: the paste takes the new contents
    grid->SetRow(20);
    Choose(frmMain->ppPaste);
    // The second paste shows that the first did not use up the copy memory.
    Choose(frmMain->ppPaste);
    EXPECT_EQ(grid->Cells[3][20].str(), "M55");
    // Index 19 is row 20, and 55 is the mark that Record(55) leaves in the last symbol, so the
    // record came along with the text "M55".
    EXPECT_EQ(WaveTable[19].Pcode[4095], 55);
    EXPECT_EQ(frmMain->ppCopy->Tag, 12);
    EXPECT_EQ(grid->Row(), 20);
}

TEST_F(TableTest, PasteIsDisabledUntilTheFirstCopyAndEnabledForTheRestOfTheRun) {
    EXPECT_FALSE(PasteEnabledAtPopup());
    EXPECT_FALSE(PasteEnabledAtPopup());
    grid->SetRow(4);
    Choose(frmMain->ppCopy);
    EXPECT_TRUE(frmMain->ppPaste->Enabled());
    EXPECT_TRUE(PasteEnabledAtPopup());
    frmMain->mmCleate->Click();
    EXPECT_TRUE(PasteEnabledAtPopup()) << "New leaves the copy memory";
    EXPECT_EQ(frmMain->ppCopy->Tag, 4);
    grid->SetRow(9);
    // No answer is queued for the Delete question, and the rows are not checked here; what counts
    // is that neither operation disables Paste.
    Choose(frmMain->ppDelete);
    Choose(frmMain->ppInsert);
    EXPECT_TRUE(PasteEnabledAtPopup());
}

TEST_F(TableTest, RightClickWorksOnTheCurrentRowWhereverThePointerIs) {
    FillAll();
    frmMain->Show();
    grid->SetRow(5);
    responder.onPopup = [](TPopupMenu& m) { return frmMain->ppCopy; };
    // The pointer is on column 3 of row 2 while the cursor stands on column 1 of row 5. Copy must
    // remember 5, and the click must neither move the cursor nor switch to cell mode.
    QtClickCell(*grid, 3, 2, GridButton::Right);
    EXPECT_EQ(responder.Count("popup"), 1);
    EXPECT_EQ(frmMain->ppCopy->Tag, 5);
    EXPECT_EQ(grid->Row(), 5);
    EXPECT_EQ(grid->Col(), 1);
    ExpectRowMode(true);
}

TEST_F(TableTest, ColumnDecidesRowOrCellMode) {
    struct Case {
        int col;
        bool rowMode;
    };
    // The order enters row mode from cell mode twice and cell mode from row mode once, and also
    // moves between two cell-mode columns.
    const Case cases[] = {{3, false}, {1, true}, {2, false}, {4, false}, {1, true}};
    frmMain->Show();
    for (const Case& k : cases) {
        SCOPED_TRACE("column " + std::to_string(k.col));
        grid->ClickCell(k.col, 6);
        ExpectRowMode(k.rowMode);
        // Row mode selects the four text columns and leaves the label column out; cell mode
        // selects the one clicked cell.
        EXPECT_EQ(QtSelectedCells(*grid), k.rowMode ? 4 : 1);
        // Typing: only cell mode takes text.
        QtType(*grid, "t");
        EXPECT_EQ(grid->EditorMode(), !k.rowMode);
        // Escape drops the typed "t", so the cell must be empty in both modes, and the next case
        // starts without an open editor.
        if (grid->EditorMode()) QtKey(*grid, GridKey::Escape);
        EXPECT_EQ(grid->Cells[k.col][6].str(), "");
    }
    // Program moves switch the mode too; setting column 1 always ends in row mode.
    grid->SetCol(4);
    ExpectRowMode(false);
    grid->SetCol(1);
    ExpectRowMode(true);
    QtClickCell(*grid, 3, 8);
    ExpectRowMode(false);
    QtClickCell(*grid, 1, 8);
    ExpectRowMode(true);
}

TEST_F(TableTest, TypedCommentsAreKeptAndEnterGoesDown) {
    frmMain->Show();
    QtClickCell(*grid, 3, 10);
    QtType(*grid, "abc");
    QtKey(*grid, GridKey::Enter);
    EXPECT_EQ(grid->Cells[3][10].str(), "abc");
    EXPECT_EQ(grid->Row(), 11);
    EXPECT_TRUE(grid->EditorMode()) << "the grid's own Enter opens the editor on the new row";
    QtType(*grid, "d");
    QtKey(*grid, GridKey::Enter);
    EXPECT_EQ(grid->Cells[3][11].str(), "d");
    // Enter was pressed in the Comments column; the menu belongs to the Carry column, as the next
    // test shows.
    EXPECT_EQ(responder.Count("popup"), 0);
}

TEST_F(TableTest, EnterKey) {
    struct Case {
        const char* name;
        int col, row;
        bool editing;
        int rowAfter;
        bool editorAfter;
        bool popup;
    };
    // While editing, Comments and Result move down one row until row 70, where the editor just
    // closes; Frames closes its editor in place. Without an editor these columns open one, and
    // Carry opens the menu on any row.
    const Case cases[] = {
        {"Comments editing on 69 goes to 70", 3, 69, true, 70, true, false},
        {"Comments editing on 70 stays", 3, 70, true, 70, false, false},
        {"Result editing on 10 goes down", 4, 10, true, 11, true, false},
        {"Frames editing never moves", 2, 10, true, 10, false, false},
        {"Frames editing on 69 never moves", 2, 69, true, 69, false, false},
        {"Comments without editor only opens it", 3, 10, false, 10, true, false},
        {"Result without editor on 70 only opens it", 4, 70, false, 70, true, false},
        {"Carry opens the menu", 1, 5, false, 5, false, true},
        {"Carry on 69 opens the menu", 1, 69, false, 69, false, true},
        {"Carry on 70 opens the menu", 1, 70, false, 70, false, true},
    };
    frmMain->Left = 100;
    frmMain->Top = 50;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        responder.log.clear();
        grid->SetRow(k.row);
        grid->SetCol(k.col);
        if (k.editing) grid->SetEditorMode(true);
        ASSERT_EQ(grid->EditorMode(), k.editing);
        grid->KeyPress(13);
        EXPECT_EQ(grid->Row(), k.rowAfter);
        EXPECT_EQ(grid->Col(), k.col);
        EXPECT_EQ(grid->EditorMode(), k.editorAfter);
        ASSERT_EQ(responder.Count("popup"), k.popup ? 1 : 0);
        if (k.popup) {
            // The menu's place follows from the form's corner and the row number, with 18 as the
            // row height. For row 5 it is x = 196 and y = 50 + 29 + 18 * 8 = 223.
            EXPECT_EQ(responder.Last("popup")->x, 100 + 96);
            EXPECT_EQ(responder.Last("popup")->y, 50 + 29 + 18 * (k.row + 3));
        }
        // Some cases end with the editor open; closing it lets the next one set its own starting
        // state.
        grid->SetEditorMode(false);
    }
}

TEST_F(TableTest, EnterInRowModeRunsTheChosenItem) {
    FillAll();
    grid->SetRow(8);
    responder.onPopup = [](TPopupMenu&) { return frmMain->ppInsert; };
    grid->KeyPress(13);
    EXPECT_EQ(grid->Cells[1][8].str(), "");
    EXPECT_EQ(grid->Cells[1][9].str(), "C8");
    // Nothing was copied in this test, so the opening event has to have disabled Paste.
    EXPECT_FALSE(frmMain->ppPaste->Enabled()) << "the menu's opening event ran";
}

TEST_F(TableTest, NewEmptiesTableAndLayoutWithoutAsking) {
    FillAll();
    frmMain->memoRecv->Lines.Add("line");
    frmMain->NoticePanel()->Text = "解析Log";
    frmMain->FilePanel()->Text = "/tmp/x.txt";
    grid->SetRow(33);
    grid->SetCol(3);
    grid->SetEditorMode(true);
    // From here on the planted values are mixed: New must clear the table, the layout cells and
    // the file names, but keep the copy memory, the log mode, the layout's position panel and its
    // two edit fields.
    frmMain->ppCopy->Tag = 7;
    frmMain->sBar->Tag = 1;
    frmLayout->sGrid->Cells[4][9] = "001(F03:W01)";
    frmLayout->sBar->Panels(0)->Text = "9:1";
    frmLayout->sBar->Panels(1)->Text = "/tmp/x.VX5";
    frmLayout->edtFct->Text = "07";
    frmLayout->edtWct->Text = "09";

    frmMain->mmCleate->Click();

    // The log collects boxes and menus alike, so an empty one proves that nothing was asked.
    EXPECT_TRUE(responder.log.empty());
    ExpectRows(std::vector<int>(kTableRows, 0));
    ExpectLabels();
    EXPECT_EQ(grid->Row(), 1);
    EXPECT_EQ(grid->Col(), 1);
    ExpectRowMode(true);
    EXPECT_FALSE(grid->EditorMode());
    EXPECT_EQ(frmMain->memoRecv->Lines.Count(), 0);
    EXPECT_EQ(frmMain->NoticePanel()->Text(), "");
    EXPECT_EQ(frmMain->FilePanel()->Text(), "");
    EXPECT_EQ(frmMain->ppCopy->Tag, 7);
    EXPECT_EQ(frmMain->sBar->Tag, 1) << "the analysis-log mode stays";

    TStringGrid* lay = frmLayout->sGrid;
    EXPECT_EQ(lay->RowCount, 16);
    for (int r = 1; r <= 15; ++r) {
        // The number is padded to two places after one blank: row 1 reads "  1" and row 15 reads "
        // 15".
        EXPECT_EQ(lay->Cells[0][r].str(), Format(" %2d", r));
        for (int c = 1; c <= 8; ++c) EXPECT_EQ(lay->Cells[c][r].str(), "");
    }
    EXPECT_EQ(frmLayout->sBar->Panels(1)->Text(), "");
    EXPECT_EQ(frmLayout->sBar->Panels(0)->Text(), "9:1");
    EXPECT_EQ(frmLayout->edtFct->Text(), "07");
    EXPECT_EQ(frmLayout->edtWct->Text(), "09");
}

// The search starts at the current row and goes down to row 69. A hit moves the cursor there in
// column 1, which brings row mode; without a hit, row and column stay as they were.
TEST_F(TableTest, SelectEmptyRow) {
    struct Case {
        const char* name;
        int from;
        std::vector<int> filled;  // rows with a Carry text
        const char* blankText;    // put into row `blankRow`
        int blankRow;
        int expected;             // 0: the cursor stays (column 3, cell mode)
    };
    std::vector<int> to69;
    for (int r = 60; r <= 69; ++r) to69.push_back(r);
    const Case cases[] = {
        {"the current row itself", 5, {}, "", 0, 5},
        {"next empty below filled rows", 5, {5, 6, 7}, "", 0, 8},
        {"blanks count as empty", 5, {5, 6}, "   ", 7, 7},
        {"control characters count as empty", 5, {5}, "\t ", 6, 6},
        {"rows above the cursor are not looked at", 10, {10, 11}, "", 0, 12},
        {"row 70 is never examined", 70, {}, "", 0, 0},
        {"filled to 69 leaves the cursor, row 70 empty", 60, to69, "", 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Removes the texts of the case before. The records are of no interest here, since a row
        // counts as empty by its Carry text.
        frmMain->btnClearClick(frmMain);
        for (int r : k.filled) grid->Cells[1][r] = "380";
        if (k.blankRow) grid->Cells[1][k.blankRow] = k.blankText;
        grid->SetRow(k.from);
        // Starting in cell mode makes a hit visible: the cursor has to come back to column 1.
        grid->SetCol(3);
        frmMain->SelectEmptyRow();
        if (k.expected) {
            EXPECT_EQ(grid->Row(), k.expected);
            EXPECT_EQ(grid->Col(), 1);
            ExpectRowMode(true);
        } else {
            EXPECT_EQ(grid->Row(), k.from);
            EXPECT_EQ(grid->Col(), 3);
            ExpectRowMode(false);
        }
    }
}

TEST_F(TableTest, DoubleClickOnCarryPutsTheRowNumberIntoTheLayout) {
    struct Case {
        int col;
        bool sets;
    };
    const Case cases[] = {{1, true}, {2, false}, {3, false}, {4, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE("column " + std::to_string(k.col));
        // Resets the layout, so that the text set by the column 1 case cannot pass for a result of
        // the later ones.
        frmLayout->InitGrid(15);
        frmLayout->sGrid->SetRow(2);
        frmLayout->sGrid->SetCol(1);
        grid->SetRow(12);  // an empty row: its contents play no part
        grid->SetCol(k.col);
        grid->DblClick();
        // Table row 12 becomes "012" with the F and W numbers behind it, and the layout cursor
        // steps from column 1 to 2, ready for the next key.
        EXPECT_EQ(frmLayout->sGrid->Cells[1][2].str(), k.sets ? "012(F03:W01)" : "");
        EXPECT_EQ(frmLayout->sGrid->Col(), k.sets ? 2 : 1);
    }
    EXPECT_FALSE(frmLayout->Visible()) << "the layout window need not be shown";
}

TEST_F(TableTest, RealDoubleClickOnCarryFillsLayoutKeysInTurn) {
    frmMain->Show();
    QtDoubleClickCell(*grid, 1, 3);
    // Lands in layout column 2 because the first double-click moved the layout cursor on. The
    // third, on Comments, sets nothing and leaves it at 3.
    QtDoubleClickCell(*grid, 1, 7);
    QtDoubleClickCell(*grid, 3, 9);
    EXPECT_EQ(frmLayout->sGrid->Cells[1][1].str(), "003(F03:W01)");
    EXPECT_EQ(frmLayout->sGrid->Cells[2][1].str(), "007(F03:W01)");
    EXPECT_EQ(frmLayout->sGrid->Cells[3][1].str(), "");
    EXPECT_EQ(frmLayout->sGrid->Col(), 3);
}

TEST_F(TableTest, UnboundHandlersClearTextsAndSetTheLayoutFromAnyColumn) {
    FillAll();
    grid->SetRow(21);
    grid->SetCol(4);
    // Called directly, not through a menu or a click. Unlike the double-click, it works with the
    // cursor in column 4.
    frmMain->ppLayoutSetClick(frmMain);
    EXPECT_EQ(frmLayout->sGrid->Cells[1][1].str(), "021(F03:W01)");
    frmMain->btnClearClick(frmMain);
    for (int r = 1; r <= kTableRows; ++r) {
        for (int c = 1; c <= 4; ++c) ASSERT_EQ(grid->Cells[c][r].str(), "");
        WaveInfo w = Record(r);
        ASSERT_EQ(std::memcmp(&WaveTable[r - 1], &w, sizeof w), 0) << "records stay";
    }
    ExpectLabels();
}

TEST_F(TableTest, ClearWaveInfoZeroesOneRecordAndIgnoresRowsOutsideTheTable) {
    FillAll();
    // 0 and 71 lie just outside 1 to 70. The table is full, so a stray write into a neighbouring
    // record would show in ExpectRows.
    frmMain->ClearWaveInfo(0);
    frmMain->ClearWaveInfo(71);
    frmMain->ClearWaveInfo(9);
    std::vector<int> v;
    for (int r = 1; r <= kTableRows; ++r) v.push_back(r);
    // ExpectRows wants texts and record of an empty row to agree, so the test empties the four
    // texts of row 9 itself; v[8] is that same row.
    for (int c = 1; c <= 4; ++c) grid->Cells[c][9] = "";
    v[8] = 0;
    ExpectRows(v);
}

}  // namespace
