// The remote-layout window and the choice box: creation, SetCell, reading a
// key back by selecting it, and the cell delete in its three directions.
#include <cstdlib>
#include <string>
#include <vector>

#include "qt_driver.h"
#include "tool_fixture.h"

namespace {

// Row 3, column 4 gets this key in the neighbour test. Its three values, 45, 02 and 07, differ
// from the defaults there, so each one seen later must have come from reading the key.
const char* const kKey = "045(F02:W07)";

// Shares two grid shortcuts and three helpers among the tests. Selecting a filled layout key moves
// the code table and loads the two edits, so a test prepares the cells first, moves the cursor
// next and sets the edits last.
class LayoutTest : public ToolTest {
protected:
    // StartTool must run before the two pointers are taken, because they point at grids owned by
    // the forms it brings up.
    void SetUp() override {
        ToolTest::SetUp();
        StartTool();
        lay = frmLayout->sGrid;
        table = frmMain->sGrid;
    }

    // A move made in code reads the key it lands on, just as a click does, and may overwrite both
    // edits and the table row. Callers therefore set those after this call, not before.
    void MoveTo(int c, int r) {
        lay->SetRow(r);
        lay->SetCol(c);
    }

    // The text holds its own column number, so column 3 reads 003(F03:W01) in each row. A key that
    // slid sideways instead of being emptied would show up as a wrong number.
    void FillAllKeys() {
        for (int r = 1; r <= 15; ++r)
            for (int c = 1; c <= 8; ++c) lay->Cells[c][r] = Format("%03d(F03:W01)", c);
    }

    // Runs the cell delete; `choose` picks the choice inside the open box
    // (0: Cancel, -1: close box) and `inside` looks at the box meanwhile.
    void Delete(int choice, std::function<void()> inside = {}) {
        // The handler has to be in place before the click, since the click does not return until
        // the box is closed. `inside` runs first and so sees the box as it opened. Choice 1 sets
        // no button, because the box opens with RadioButton1 checked.
        responder.onModal = [&](TForm&) {
            if (inside) inside();
            TfrmMsgBox* b = frmMsgBox;
            if (choice == 2) b->RadioButton2->Checked = true;
            if (choice == 3) b->RadioButton3->Checked = true;
            if (choice > 0) b->btnOk->Click();
            else if (choice == 0) b->btnCancel->Click();
            else b->RequestClose();
        };
        frmLayout->btnDel->Click();
        // The handler holds references to this call's parameters, so it must not outlive the call.
        responder.onModal = nullptr;
    }

    // Both are borrowed from the forms: `lay` is the grid of remote keys, `table` the code list
    // whose row follows the selected key.
    TStringGrid* lay = nullptr;
    TStringGrid* table = nullptr;
};

TEST_F(LayoutTest, CreatedWithFifteenEmptyRowsAndDefaultEdits) {
    EXPECT_EQ(frmLayout->Caption(), "MORKEL K-VX5 Tool [ Remocon Setteing ]");
    EXPECT_EQ(lay->ColCount, 9);
    EXPECT_EQ(lay->RowCount, 16) << "no 16th layout row";
    EXPECT_EQ(lay->Cells[0][0].str(), "CNo.");
    EXPECT_EQ(lay->Cells[1][0].str(), "R01(Fct:Wct)");
    EXPECT_EQ(lay->Cells[8][0].str(), "R08(Fct:Wct)");
    EXPECT_EQ(lay->Cells[0][1].str(), "  1");
    EXPECT_EQ(lay->Cells[0][9].str(), "  9");
    EXPECT_EQ(lay->Cells[0][15].str(), " 15");
    EXPECT_EQ(lay->ColWidths(0), 32);
    // The columns add up to 32 + 8 * 100 = 832, more than the window's 664, so the keys do not all
    // fit in view at once.
    for (int c = 1; c <= 8; ++c) EXPECT_EQ(lay->ColWidths(c), 100);
    EXPECT_EQ(lay->DefaultRowHeight, 17);
    // The mask is tested as a whole: one of the three options being on is enough to fail.
    EXPECT_FALSE(lay->Options() & (goEditing | goRowSelect | goRangeSelect)) << "one cell, not typed into";
    EXPECT_EQ(frmLayout->edtFct->Text(), "03");
    EXPECT_EQ(frmLayout->edtWct->Text(), "01");
    EXPECT_EQ(frmLayout->sBar->PanelCount(), 2);
    EXPECT_EQ(frmLayout->sBar->Panels(0)->Text(), "");
    EXPECT_EQ(frmLayout->sBar->Panels(1)->Text(), "");
    EXPECT_EQ(frmLayout->ClientWidth(), 664);
    EXPECT_EQ(frmLayout->ClientHeight(), 350);
    EXPECT_EQ(frmLayout->pnlTop->Align(), alTop);
    EXPECT_EQ(frmLayout->pnlTop->Height, 33);
    EXPECT_EQ(frmLayout->edtFct->Width, 21);
    EXPECT_EQ(frmLayout->edtWct->Width, 21);
    EXPECT_FALSE(frmLayout->Visible());
}

// SetCell writes the code with both edits at the cursor, puts "row:code" in the first panel, steps
// one column right and then puts the wait back to 01 unless the wait used was 1.
TEST_F(LayoutTest, SetCell) {
    struct Case {
        const char* name;
        int col, row;
        const char* fct;
        const char* wct;
        int code;
        const char* text;
        const char* panel;
        int colAfter;
        const char* wctAfter;
    };
    // The wait is compared as a number. "1" counts as 1, so the edit is left alone; "05" is 5, so
    // the edit returns to 01; "xyz" falls back to 1 for the key, and so the typed text stays too.
    const Case cases[] = {
        {"plain", 2, 3, "03", "01", 12, "012(F03:W01)", "3:12", 3, "01"},
        {"another wait is written, the edit goes back to 01", 2, 3, "03", "05", 12, "012(F03:W05)", "3:12", 3, "01"},
        {"wait 1 keeps the edit as typed", 5, 7, "03", "1", 9, "009(F03:W01)", "7:9", 6, "1"},
        {"frames that are no number give 03", 1, 1, "abc", "01", 70, "070(F03:W01)", "1:70", 2, "01"},
        {"a wait that is no number gives 01 and stays", 1, 2, "02", "xyz", 1, "001(F02:W01)", "2:1", 2, "xyz"},
        {"frames stay as typed", 4, 15, "12", "99", 33, "033(F12:W99)", "15:33", 5, "01"},
        {"column 8 is overwritten and the cursor stays", 8, 4, "03", "01", 5, "005(F03:W01)", "4:5", 8, "01"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        frmLayout->InitGrid(15);
        // Gives the column 8 case something to overwrite. The text has no leading number, so
        // moving onto it leaves the table and the edits alone.
        lay->Cells[8][4] = "old";
        MoveTo(k.col, k.row);
        frmLayout->edtFct->Text = k.fct;
        frmLayout->edtWct->Text = k.wct;
        frmLayout->SetCell(k.code);
        EXPECT_EQ(lay->Cells[k.col][k.row].str(), k.text);
        EXPECT_EQ(frmLayout->sBar->Panels(0)->Text(), k.panel);
        EXPECT_EQ(lay->Col(), k.colAfter);
        EXPECT_EQ(lay->Row(), k.row);
        EXPECT_EQ(frmLayout->edtWct->Text(), k.wctAfter);
        // Compared with the typed text, not the value used: "abc" writes F03 into the key but
        // remains in the edit.
        EXPECT_EQ(frmLayout->edtFct->Text(), k.fct);
    }
}

TEST_F(LayoutTest, SetCellBesideAFilledKeyReadsThatKey) {
    struct Case {
        const char* wct;
        const char* wctAfter;
    };
    // The key's wait is loaded by the move, then replaced when the wait used was not 1.
    const Case cases[] = {{"01", "07"}, {"05", "01"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.wct);
        frmLayout->InitGrid(15);
        // Starts the table away from row 45, so reaching 45 can only come from the cursor landing
        // on the neighbour key.
        table->SetRow(1);
        lay->Cells[4][3] = kKey;
        MoveTo(3, 3);
        frmLayout->edtWct->Text = k.wct;
        frmLayout->SetCell(12);
        EXPECT_EQ(lay->Col(), 4);
        EXPECT_EQ(lay->Cells[4][3].str(), kKey);
        EXPECT_EQ(table->Row(), 45);
        // The frames loaded from the neighbour stay in both cases; only the wait is put back
        // afterwards.
        EXPECT_EQ(frmLayout->edtFct->Text(), "02");
        EXPECT_EQ(frmLayout->edtWct->Text(), k.wctAfter);
    }
}

TEST_F(LayoutTest, SelectingAKey) {
    struct Case {
        const char* name;
        const char* cell;
        int tableRow;  // 0: the table stays on row 4
        const char* fct;
        const char* wct;
    };
    // Keys are read by position: characters 1 to 3 are the code, 6 and 7 the frames, 10 and 11 the
    // wait. In "  7xxyyzzww" that gives 7, yy and ww. Blanks before the number are accepted,
    // blanks after it are not, and "5" is too short to reach the other two fields, so they become
    // empty.
    const Case cases[] = {
        {"a filled key", "012(F03:W05)", 12, "03", "05"},
        {"code 70", "070(F01:W00)", 70, "01", "00"},
        {"an empty key", "", 0, "", ""},
        {"no code number", "abc(F01:W02)", 0, "", ""},
        {"code number 0", "000(F01:W02)", 0, "", ""},
        {"any text, read at its positions", "  7xxyyzzww", 7, "yy", "ww"},
        {"blanks after the number are no number", "7  (F01:W02)", 0, "", ""},
        {"a short text", "5", 5, "", ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The previous case left the cursor on column 6, row 9. Moving it away makes the click
        // below a real change of selection.
        MoveTo(1, 1);
        table->SetRow(4);
        table->SetCol(3);
        // Marker texts that none of the keys contain, so an edit that was wrongly loaded or
        // cleared cannot pass as untouched.
        frmLayout->edtFct->Text = "ff";
        frmLayout->edtWct->Text = "ww0";
        frmLayout->sBar->Panels(0)->Text = "p0";
        lay->Cells[6][9] = k.cell;
        lay->ClickCell(6, 9);
        EXPECT_EQ(lay->Col(), 6);
        EXPECT_EQ(lay->Row(), 9);
        EXPECT_EQ(table->Row(), k.tableRow ? k.tableRow : 4);
        EXPECT_EQ(table->Col(), 3) << "the table keeps its mode";
        EXPECT_EQ(frmLayout->edtFct->Text(), k.tableRow ? k.fct : "ff");
        EXPECT_EQ(frmLayout->edtWct->Text(), k.tableRow ? k.wct : "ww0");
        EXPECT_EQ(frmLayout->sBar->Panels(0)->Text(), "p0");
        EXPECT_EQ(responder.Count("exception"), 0);
    }
}

TEST_F(LayoutTest, OperatorClickOnAKeyMovesTheTable) {
    // The click below goes through the real widget, unlike ClickCell in the other tests, so the
    // window is shown first.
    frmLayout->Show();
    lay->Cells[3][2] = "033(F04:W06)";
    QtClickCell(*lay, 3, 2);
    EXPECT_EQ(table->Row(), 33);
    EXPECT_EQ(frmLayout->edtFct->Text(), "04");
    EXPECT_EQ(frmLayout->edtWct->Text(), "06");
    EXPECT_EQ(QtSelectedCells(*lay), 1);
    // Typing does not edit a key.
    QtType(*lay, "9");
    EXPECT_FALSE(lay->EditorMode());
    EXPECT_EQ(lay->Cells[3][2].str(), "033(F04:W06)");
}

// The table ends at row 70, so 71 is the first code that fails. The table row is set before the
// edits are loaded, which is why the error leaves both edits as they were.
TEST_F(LayoutTest, CodeNumberAboveTheTableShowsTheIndexErrorAndEndsOnlyThatAction) {
    table->SetRow(4);
    lay->Cells[2][1] = "071(F03:W05)";

    // The operator's click: shown, the layout cursor and the edits stay.
    lay->ClickCell(2, 1);
    // Asserted rather than expected, because the next lines dereference the last logged exception.
    ASSERT_EQ(responder.Count("exception"), 1);
    EXPECT_EQ(responder.Last("exception")->text, "Grid index out of range");
    EXPECT_EQ(responder.Last("exception")->caption, AppTitle);
    EXPECT_EQ(lay->Col(), 1);
    EXPECT_EQ(table->Row(), 4);
    EXPECT_EQ(frmLayout->edtFct->Text(), "03");
    EXPECT_EQ(frmLayout->edtWct->Text(), "01");

    // A double-click that sets the key before it: the key is written, the move onto the
    // bad key fails, and the rest of SetCell is not done.
    frmLayout->edtWct->Text = "04";
    // Table row 9 becomes the code. With the cursor on column 1, row 1, the key is 009(F03:W04)
    // and the panel 1:9; the step to column 2 then meets code 71. The wait still reads 04
    // afterwards because its reset comes after that step.
    table->SetRow(9);
    table->SetCol(1);
    table->DblClick();
    EXPECT_EQ(responder.Count("exception"), 2);
    EXPECT_EQ(lay->Cells[1][1].str(), "009(F03:W04)");
    EXPECT_EQ(frmLayout->sBar->Panels(0)->Text(), "1:9");
    EXPECT_EQ(lay->Col(), 1);
    EXPECT_EQ(frmLayout->edtWct->Text(), "04");

    // A program move hands the error to its caller.
    EXPECT_THROW(lay->SetCol(2), EInvalidGridOperation);

    // The windows go on working.
    lay->Cells[3][1] = "070(F01:W01)";
    // The click goes straight from column 1 to column 3, so the bad key between them is not
    // selected on the way. The count staying at 2 also shows that the error thrown to the caller
    // above was not displayed.
    lay->ClickCell(3, 1);
    EXPECT_EQ(table->Row(), 70);
    EXPECT_EQ(responder.Count("exception"), 2);
}

TEST_F(LayoutTest, DeleteInThreeDirectionsAndCancel) {
    struct Case {
        const char* name;
        int choice;  // 1..3, 0 Cancel, -1 the close box
        // Bounds are inclusive. From column 3, row 5, the blocks hold 6, 11 and 6 * 11 = 66 keys.
        // The 1 to 0 ranges contain nothing, so cancelling must leave the whole grid filled.
        int c0, c1, r0, r1;  // the emptied block
    };
    const Case cases[] = {
        {"row direction", 1, 3, 8, 5, 5},
        {"column direction", 2, 3, 3, 5, 15},
        {"both directions", 3, 3, 8, 5, 15},
        {"cancel", 0, 1, 0, 1, 0},
        {"close box", -1, 1, 0, 1, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        FillAllKeys();
        MoveTo(3, 5);
        // MoveTo has just read key 003 into the table and the edits. Setting other values now
        // reveals a delete that selects a key again or touches the edits.
        table->SetRow(2);
        frmLayout->edtFct->Text = "07";
        frmLayout->edtWct->Text = "08";
        frmLayout->sBar->Panels(0)->Text = "p0";
        // The log is shared by all cases; clearing it makes the counts below cover this one
        // delete.
        responder.log.clear();
        Delete(k.choice);
        for (int r = 1; r <= 15; ++r)
            for (int c = 1; c <= 8; ++c) {
                bool emptied = c >= k.c0 && c <= k.c1 && r >= k.r0 && r <= k.r1;
                ASSERT_EQ(lay->Cells[c][r].str(), emptied ? "" : Format("%03d(F03:W01)", c))
                    << "column " << c << " row " << r;
            }
        EXPECT_EQ(responder.Count("modal"), 1);
        EXPECT_EQ(responder.Count("box"), 0) << "no further question";
        EXPECT_EQ(lay->Col(), 3);
        EXPECT_EQ(lay->Row(), 5);
        EXPECT_EQ(table->Row(), 2);
        EXPECT_EQ(frmLayout->edtFct->Text(), "07");
        EXPECT_EQ(frmLayout->edtWct->Text(), "08");
        EXPECT_EQ(frmLayout->sBar->Panels(0)->Text(), "p0");
    }
}

// The same box object is used again and again, so its earlier choice, message and check box would
// carry over unless each opening sets them anew. The loop spoils them on purpose before opening
// it.
TEST_F(LayoutTest, ChoiceBoxIsPlacedAndWordedForTheCursorColumnEveryTime) {
    struct Case {
        int col, row;
        int choiceBefore;  // what the previous use left chosen
        const char* message;
    };
    const Case cases[] = {
        {3, 5, 0, "R03 以降の Cell を削除します"},
        {1, 1, 3, "R01 以降の Cell を削除します"},
        {8, 15, 2, "R08 以降の Cell を削除します"},
    };
    // Fixed bounds make the position predictable: the box is centred on 700 + 332 = 1032, and its
    // bottom edge lies at 120 + 350 - 40 = 430.
    frmLayout->SetBounds(700, 120, 664, 350);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.message);
        TfrmMsgBox* b = frmMsgBox;
        if (k.choiceBefore == 2) b->RadioButton2->Checked = true;
        if (k.choiceBefore == 3) b->RadioButton3->Checked = true;
        b->lblMsg->Caption = "stale";
        b->ckDispOff->Visible = true;
        MoveTo(k.col, k.row);
        Delete(0, [&] {
            EXPECT_EQ(b->Caption(), "frmMsgBox");
            EXPECT_EQ(b->lblMsg->Caption(), k.message);
            EXPECT_TRUE(b->lblMsg->WordWrap());
            EXPECT_EQ(b->lblMsg->Width, 225);
            EXPECT_EQ(b->RadioButton1->Caption(), "行方向に削除→");
            EXPECT_EQ(b->RadioButton2->Caption(), "列方向に削除↓");
            EXPECT_EQ(b->RadioButton3->Caption(), "両方向に削除↓→");
            EXPECT_TRUE(b->RadioButton1->Checked());
            EXPECT_FALSE(b->RadioButton2->Checked());
            EXPECT_FALSE(b->RadioButton3->Checked());
            EXPECT_FALSE(b->ckDispOff->Visible());
            EXPECT_EQ(b->ClientWidth(), 244);
            EXPECT_EQ(b->ClientHeight(), 105);
            EXPECT_EQ(b->Left, 700 + 664 / 2 - b->Width / 2);
            EXPECT_EQ(b->Top + b->Height, 120 + 350 - 40) << "bottom edge 40 above the layout window's";
            // OK and Cancel followed the bottom edge and stay inside the box, right of the choices.
            for (TButton* btn : {b->btnOk, b->btnCancel}) {
                EXPECT_LE(btn->Top + btn->Height, b->ClientHeight());
                EXPECT_GE(btn->Top, b->lblMsg->Top + b->lblMsg->Height);
                EXPECT_GT(btn->Left, b->RadioButton1->Left + b->RadioButton1->Width);
                EXPECT_LE(btn->Left + btn->Width, b->ClientWidth());
            }
            // The -1 lets Cancel start exactly where OK ends; touching is allowed, overlapping is
            // not.
            EXPECT_GT(b->btnCancel->Top, b->btnOk->Top + b->btnOk->Height - 1);
        });
    }
}

TEST_F(LayoutTest, ChoiceBoxButtonsGiveTheirModalResults) {
    struct Case {
        const char* name;
        std::function<void(TfrmMsgBox*)> act;
        int result;
    };
    const Case cases[] = {
        {"OK", [](TfrmMsgBox* b) { b->btnOk->Click(); }, mrOk},
        {"Cancel", [](TfrmMsgBox* b) { b->btnCancel->Click(); }, mrCancel},
        {"close box", [](TfrmMsgBox* b) { b->RequestClose(); }, mrCancel},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // ShowModal returns only once the box is closed, so the press has to come from this
        // handler while the box is open.
        responder.onModal = [&](TForm&) { k.act(frmMsgBox); };
        EXPECT_EQ(frmMsgBox->ShowModal(), k.result);
        EXPECT_FALSE(frmMsgBox->Visible());
    }
}

// The windows as the operator sees them; with KVX5_SCREENSHOT_DIR set their
// images are saved there.
TEST_F(LayoutTest, WindowsLookRight) {
    frmLayout->Show();
    // Top-panel controls in one row, inside the panel, none over another.
    std::vector<TControl*> top = {frmLayout->btnTableWrite, frmLayout->lblFct, frmLayout->edtFct, frmLayout->lblWct,
                                  frmLayout->edtWct, frmLayout->btnTest, frmLayout->btnDel};
    for (size_t i = 0; i < top.size(); ++i) {
        TControl* a = top[i];
        EXPECT_GE(a->Top, 0);
        EXPECT_LE(a->Top + a->Height, frmLayout->pnlTop->Height);
        EXPECT_LE(a->Left + a->Width, frmLayout->pnlTop->Width);
        if (i + 1 < top.size()) {
            EXPECT_LT(a->Left + a->Width, top[i + 1]->Left) << "control " << i << " overlaps the next";
        }
    }
    EXPECT_EQ(frmLayout->btnDel->Left + frmLayout->btnDel->Width, frmLayout->ClientWidth() - 4);
    // The grid fills the space between the panel and the status bar.
    EXPECT_EQ(frmLayout->sGrid->Width, 664);
    EXPECT_EQ(frmLayout->sBar->Top + frmLayout->sBar->Height, 350);
    EXPECT_EQ(frmLayout->pnlBase->Top, 33);
    EXPECT_EQ(frmLayout->pnlBase->Top + frmLayout->pnlBase->Height, frmLayout->sBar->Top);
    // A wider window keeps the delete button at the right edge.
    frmLayout->SetClientSize(800, 350);
    EXPECT_EQ(frmLayout->btnDel->Left + frmLayout->btnDel->Width, 800 - 4);
    // Returns to the normal size, so the pictures below are not taken of the widened window.
    frmLayout->SetClientSize(664, 350);

    const char* dir = std::getenv("KVX5_SCREENSHOT_DIR");
    // The checks above need no folder and have already run; what follows serves the pictures.
    if (!dir) return;
    lay->Cells[1][1] = "012(F03:W01)";
    lay->Cells[2][1] = "007(F03:W05)";
    lay->SetRow(1);
    // Column 3 is empty, so this last move leaves the edits alone. With the panel text it
    // resembles the state after code 7 was set in column 2.
    lay->SetCol(3);
    frmLayout->sBar->Panels(0)->Text = "1:7";
    EXPECT_TRUE(SaveScreenshot(*frmLayout, std::string(dir) + "/layout.png"));
    frmMain->Show();
    for (int r = 1; r <= 3; ++r) {
        table->Cells[1][r] = "380";
        table->Cells[2][r] = "3";
        table->Cells[3][r] = "コメント " + std::to_string(r);
    }
    table->SetRow(2);
    EXPECT_TRUE(SaveScreenshot(*frmMain, std::string(dir) + "/main.png"));
    // Typing opens the cell's editor, which the picture is meant to show. Enter closes it again
    // before the choice box is opened.
    QtClickCell(*table, 3, 4);
    QtType(*table, "abc");
    EXPECT_TRUE(SaveScreenshot(*frmMain, std::string(dir) + "/main_editing.png"));
    QtKey(*table, GridKey::Enter);
    TfrmMsgBox* b = frmMsgBox;
    // The picture has to be taken while the box is open, and Cancel then closes it so that the
    // click on btnDel can return with the keys kept.
    responder.onModal = [&](TForm&) {
        EXPECT_TRUE(SaveScreenshot(*b, std::string(dir) + "/msgbox.png"));
        b->btnCancel->Click();
    };
    frmLayout->btnDel->Click();
}

}  // namespace
